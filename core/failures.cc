/*
 * Fills the message held inside each failure object; for an I/O failure the text is first looked
 * up by its code.
 */
#include "core/failures.h"

#include "core/format_text.h"
#include "platform/platform.h"

Exception::Exception(const char* message, const void* address) : address_(address) {
  // Formatting through "%s" keeps percent signs in the message literal and cuts it to 511
  // characters.
  FormatText(message_, sizeof message_, "%s", {message});
}

namespace {

// The codes with a message of their own; every other code gives "I/O error"
// and its number.
struct IoMessage {
  std::int32_t Code;
  TextId Text;
};
constexpr IoMessage kIoMessages[] = {
    {platform::kErrorFileNotFound, TextId::kIoFileNotFound},
    {platform::kErrorPathNotFound, TextId::kIoPathNotFound},
    {platform::kErrorTooManyOpenFiles, TextId::kIoTooManyOpenFiles},
    {platform::kErrorAccessDenied, TextId::kIoAccessDenied},
    {kIoReadBeyondEnd, TextId::kIoReadBeyondEnd},
    {kIoDiskFull, TextId::kIoDiskFull},
    {kIoInvalidNumber, TextId::kIoInvalidNumericInput},
};

}  // namespace

MessageText IoErrorMessage(std::int32_t code) {
  TextId id = TextId::kIoError;
  for (const IoMessage& m : kIoMessages) {
    if (m.Code == code) id = m.Text;
  }
  MessageText message;
  // The code is passed for every text; one without a placeholder ignores it.
  FormatText(message.text, sizeof message.text, Text(id), {code});
  return message;
}

// The temporary MessageText outlives the base constructor call, which copies its text.
EInOutError::EInOutError(std::int32_t code, const void* address)
    : Exception(IoErrorMessage(code).text, address), IoCode(code) {}
