// The mean program: the prompt, the entry loop and the mean.
#pragma once

#include <cstdint>

// Program-level variables, alive for the whole run.
extern double Mean;
extern std::int32_t ValueCount;

// Prompts for numbers and reads one number per line until a negative number
// (or the end of the input) comes, counting and summing the non-negative
// ones.  Always sets count; sets mean only when count ends up above 0.
void EnterValues(double& mean, std::int32_t& count);

// The whole program: EnterValues, the result line and the final pause.
void MeanProgram();
