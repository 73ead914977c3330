// The failure report's text and the failure objects made from processor
// faults.  Pure: the module lookup is done by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "core/failures.h"
#include "platform/platform.h"

inline constexpr std::size_t kReportCapacity = 1024;

// Where an address lies: the module's file name and the address relative to
// the module's load base.
struct ReportPlace {
  const char* ModuleName;
  std::uintptr_t Offset;
};

// "Exception <class> in module <module> at <offset>.\r\n<message>[.]\r\n",
// the offset in at least 8 upper-case hexadecimal digits, a full stop added
// to a message that is not empty and does not end with one.  A failure of
// null (not a failure object) has an empty message.  Writes at most
// capacity characters and a terminating zero; returns the length.
std::size_t FormatFailureReport(const Exception* failure, const ReportPlace& place, char* out,
                                std::size_t capacity);

// Room for any one failure object, so that a failure can be made from a
// fault without allocating.
class FailureStorage {
 public:
  FailureStorage() = default;
  FailureStorage(const FailureStorage&) = delete;
  FailureStorage& operator=(const FailureStorage&) = delete;
  ~FailureStorage() { Clear(); }

  template <typename T, typename... Args>
  T& Make(Args&&... args) {
    static_assert(sizeof(T) <= sizeof bytes_ && alignof(T) <= alignof(std::max_align_t));
    Clear();
    T* made = new (bytes_) T(static_cast<Args&&>(args)...);
    object_ = made;
    return *made;
  }

 private:
  void Clear() {
    if (object_ != nullptr) object_->~Exception();
    object_ = nullptr;
  }
  alignas(std::max_align_t) unsigned char bytes_[sizeof(Exception) + 64];
  Exception* object_ = nullptr;
};

// The failure for a processor fault, by its fault code.  module_name is the
// file name of the module whose memory holds the fault address, or null when
// there is none; only an access violation's message uses it.
Exception& FailureFromFault(const platform::FaultRecord& fault, const char* module_name,
                            FailureStorage& storage);
