#include "runtime/run.h"

#include <new>

#include "console/console_input.h"
#include "console/console_output.h"
#include "console/io_status.h"
#include "core/raise.h"
#include "core/real.h"
#include "core/texts.h"
#include "platform/platform.h"

bool ConsoleProgramMark = false;
std::int32_t ExitStatus = 0;
EOutOfMemory OutOfMemoryFailure;
EInvalidPointer InvalidPointerFailure;

namespace {

constexpr std::uintptr_t kOwnModuleCodeStart = 0x1000;

FailureStorage fault_failure;

void StartRun() {
  platform::PrepareProcess();
  ResetArithmetic();
  ResetConsoleStreams();
  platform::NoteAnsiCodePage();
  LoadTexts();
  OutOfMemoryFailure = EOutOfMemory();
  InvalidPointerFailure = EInvalidPointer();
}

// The fault handler: runs on its own stack with the faulting code stopped.
// A fault reaches the top-level handler like a raised failure.
void OnFault(const platform::FaultRecord& fault) {
  const platform::ModuleInfo module = platform::FindModule(fault.Address);
  Exception& failure = FailureFromFault(fault, module.Found ? module.Name : nullptr, fault_failure);
  HandleUnhandledFailure(&failure, reinterpret_cast<const void*>(fault.Address));
}

}  // namespace

ReportPlace LocateAddress(std::uintptr_t address, platform::ModuleName& module_name) {
  const platform::ModuleInfo module = platform::FindModule(address);
  if (module.Found) {
    for (std::size_t i = 0; i < sizeof module_name; ++i) module_name[i] = module.Name[i];
    return {module_name, address - module.Base};
  }
  platform::OwnModuleName(module_name);
  return {module_name, address == 0 ? 0 : address - kOwnModuleCodeStart};
}

void ReportFailure(const Exception* failure, const void* address) {
  if (ConsoleProgramMark) {
    // The output written before the failure reaches standard output before
    // the report reaches standard error.  When that write fails, its own
    // failure is the one reported; afterwards nothing is pending.
    FlushOutput(ConsoleOutput);
    if (IoStatus != 0) {
      address = MEAN_RAISE_SITE();
      failure = &fault_failure.Make<EInOutError>(TakeIoStatus(), address);
    }
    // The report allocates nothing: the text is made in this fixed buffer,
    // and its bytes in another.  So a report cannot fail for want of
    // memory, nor start another report.
    char text[kReportCapacity + 1];
    platform::ModuleName module_name;
    const ReportPlace place = LocateAddress(reinterpret_cast<std::uintptr_t>(address), module_name);
    const std::size_t length = FormatFailureReport(failure, place, text, kReportCapacity);
    // The text, then the line end in a second write.
    platform::WriteReport(text, length);
    platform::WriteStdError(kLineEnd, kLineEndLength);
  }
  EndRunWith(1);
}

void HandleUnhandledFailure(const Exception* failure, const void* address) {
  ResetArithmetic();
  ReportFailure(failure, address);
}

void EndRunWith(std::int32_t status) {
  ExitStatus = status;
  EndRun();
}

void EndRun() {
  CloseInput(ConsoleInput);
  CloseStream(ConsoleOutput);
  if (ExitStatus == 0 && IoStatus != 0) {
    // Output that could not be written at the end is a failure, not a
    // success.
    const void* const site = MEAN_RAISE_SITE();
    const EInOutError failure(TakeIoStatus(), site);
    ReportFailure(&failure, site);
  }
  platform::ExitProcess(ExitStatus);
}

void RunProgram(void (*program)()) {
  StartRun();
  platform::InstallFaultHandler(OnFault);
  try {
    program();
  } catch (const Exception& failure) {
    HandleUnhandledFailure(&failure, failure.RaiseAddress());
  } catch (const std::bad_alloc&) {
    HandleUnhandledFailure(&OutOfMemoryFailure, OutOfMemoryFailure.RaiseAddress());
  } catch (...) {
    HandleUnhandledFailure(nullptr, nullptr);
  }
  EndRun();
}
