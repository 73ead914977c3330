#include "core/failures.h"

#include "core/format_text.h"

Exception::Exception(const char* message, const void* address) : address_(address) {
  FormatText(message_, sizeof message_, "%s", {message});
}

MessageText IoErrorMessage(std::int32_t code) {
  TextId id;
  switch (code) {
    case 2:
      id = TextId::kIoFileNotFound;
      break;
    case 3:
      id = TextId::kIoPathNotFound;
      break;
    case 4:
      id = TextId::kIoTooManyOpenFiles;
      break;
    case 5:
      id = TextId::kIoAccessDenied;
      break;
    case 100:
      id = TextId::kIoReadBeyondEnd;
      break;
    case 101:
      id = TextId::kIoDiskFull;
      break;
    case 106:
      id = TextId::kIoInvalidNumericInput;
      break;
    default:
      id = TextId::kIoError;
      break;
  }
  MessageText message;
  FormatText(message.text, sizeof message.text, Text(id), {code});
  return message;
}

EInOutError::EInOutError(std::int32_t code, const void* address)
    : Exception(IoErrorMessage(code).text, address), IoCode(code) {}
