// Fuzz target for the address helpers: the input is an address, then after a zero the
// address of the page shown. Each helper works on a buffer of exactly the text's size, so
// that a write or read past it is caught. A normalised address is at most 255 bytes, holds
// no carriage return or backslash, has no blank at either end, is a part of the text
// (with a drive's final "/." or "." at most added) and normalises to itself; the caller's
// text only has its backslashes turned; a completed address is the trimmed text, with
// "http://" in front at most; the kind and the tag check's answer are in their ranges.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/characters.h"
#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/textfield.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

// A heap copy of exactly the text and its zero.
std::vector<char> exact(const std::string& text) { return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1); }

std::string without(std::string text, char c) {
  std::erase(text, c);
  return text;
}

std::string replaced(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

void checkNormalize(const std::string& text) {
  std::vector<char> buffer = exact(text);
  const std::string normalized = NormalizeAddress(buffer.data());
  check(std::string(buffer.data()) == replaced(text, '\\', '/'));
  if (text.empty()) {
    check(normalized.empty());
    return;
  }
  check(normalized.size() <= 255);
  check(normalized.find_first_of("\r\\") == std::string::npos);
  check(normalized.empty() || (normalized.front() != ' ' && normalized.back() != ' '));
  const std::string source = without(replaced(text, '\\', '/'), '\r');
  std::string core = normalized;
  if (source.find(core) == std::string::npos && StartsWithNoCase(core.c_str(), "file:")) {
    if (core.ends_with("/.")) core.resize(core.size() - 2);
    else if (core.ends_with(".")) core.resize(core.size() - 1);
  }
  check(source.find(core) != std::string::npos);
  // The cut at 255 bytes takes no more than the character it would split: what the first
  // 252 bytes hold of more than blanks and carriage returns is never lost.
  if (text.find_first_not_of(" \r") < 252) check(!normalized.empty());
  if (text.size() > 255) {
    const size_t kept = testsupport::cutBetweenCharacters(text, 255);
    const std::string head = without(replaced(text.substr(0, kept), '\\', '/'), '\r');
    check(head.find(core) != std::string::npos);
  }
  std::vector<char> again = exact(normalized);
  check(NormalizeAddress(again.data()) == normalized);
}

void checkComplete(const std::string& text) {
  std::vector<char> buffer = exact(text);
  const std::string completed = CompleteAddress(buffer.data());
  const std::string trimmed = buffer.data();
  check(trimmed.size() <= 1023 && trimmed.size() <= text.size());
  check(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
  check(text.find(trimmed) != std::string::npos);
  check(completed == trimmed || completed == "http://" + trimmed);
  if (completed != trimmed) check(trimmed.find('.') != std::string::npos && trimmed[0] != '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string text = input.substr(0, zero);
  const std::string shown = zero == std::string::npos ? "" : input.substr(zero + 1);

  checkNormalize(text);
  checkComplete(text);
  const int32_t kind = ClassifyLink(text.c_str());
  check(kind >= 1 && kind <= 4);
  check((kind == 2) == StartsWithNoCase(text.c_str(), "mailto:"));
  CopyToField(browserState.currentUrl, shown.c_str());
  std::vector<char> buffer = exact(text);
  const int32_t html = IsHtmlAddress(buffer.data());
  check(html == 0 || html == 1);
  check(std::string(buffer.data()) == text);   // the caller's address stays as it was
  if (!StartsWithNoCase(browserState.currentUrl, "http:") && !StartsWithNoCase(browserState.currentUrl, "https:") &&
      !StartsWithNoCase(browserState.currentUrl, "file:"))
    check(html == 0);
  return 0;
}
