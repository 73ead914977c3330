// The frame around the run: start-up, the top-level handler with its failure
// report, and the end of the run.
#pragma once

#include <cstdint>

#include "core/failure_report.h"
#include "core/failures.h"
#include "platform/platform.h"

// Set by the main routine before the start-up: failure reports go to the
// standard handles.
extern bool ConsoleProgramMark;

// The process exit status: 0 until a failure ends the run.
extern std::int32_t ExitStatus;

// Raised, as the same objects, when memory is exhausted or an invalid
// pointer is released.
extern EOutOfMemory OutOfMemoryFailure;
extern EInvalidPointer InvalidPointerFailure;

// Start-up, then program() inside the top-level handler, then the normal end
// of the run.  Never returns.
[[noreturn]] void RunProgram(void (*program)());

// The report of a failure that left the program; ends the run with 1.
[[noreturn]] void HandleUnhandledFailure(const Exception* failure, const void* address);

// Where an address lies, for the report: the module that holds it, else the
// program's own module with the address less 0x1000.
ReportPlace LocateAddress(std::uintptr_t address, platform::ModuleName& module_name);

// Writes out the pending output, writes the report to standard error and
// ends the run with exit status 1.  Safe in a fault handler.
[[noreturn]] void ReportFailure(const Exception* failure, const void* address);

[[noreturn]] void EndRunWith(std::int32_t status);
// Closes the console streams (the pending output reaches the device) and
// ends the process with ExitStatus.
[[noreturn]] void EndRun();
