// In-place editing of zero-terminated texts and reading text-file lines: the small string
// routines both programs share. Only the blank counts as white space here; tabs do not.
#pragma once
#include <cstdint>
#include <cstdio>

// The count characters of text beginning at the 1-based start, stopping early at the end
// of the text, at most 259. The result lives in a buffer of 260 characters that the next
// call overwrites; a start below 1 or beyond the text gives the empty text.
const char* XuSubstring(const char* text, int32_t start, int32_t count);

// Reads one line of at most size - 1 characters and removes its line end (a carriage
// return and line feed, or a line feed alone). A longer line goes on at the next call.
// Returns buffer; nullptr (with an empty buffer) when the file has no line left or size is
// below 2.
char* XuReadLine(char* buffer, int32_t size, FILE* file);

// Removes leading and trailing blanks in place. The text is worked on in a buffer of 1024
// characters, so a longer one comes back cut to 1023 characters.
void XuTrim(char* text);

// Ends the text at position less the blanks before it; the blanks are looked for from
// the character before position down to the second one, so a run of blanks reaching the
// first character is left as it is.
void XuCutTrailingSpaces(char* text, int32_t position);

// Remove the first or the last n characters in place; n beyond the length empties the text.
void XuDropLeading(char* text, int32_t n);
void XuDropTrailing(char* text, int32_t n);

// Replaces every from in the text by to; from = 0 changes nothing.
void XuReplaceChar(char* text, char from, char to);

// Appends character unless the text already ends with it; the text lies in a buffer of
// size characters. Returns 1 when the text ends with character afterwards, 0 when there
// was no room for it (the text is then unchanged).
int32_t XuEnsureTrailingChar(char* text, char character, int32_t size);
