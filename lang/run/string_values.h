// Conversions and writers of string values and character runs.
//
// String values are the 40-character node chains of string literals (see
// strings.h, which also prints them to the console). Texts made here are
// std::string and have no length limit of their own; the one bound kept
// is the one a file name conversion states: string_value_to_text takes
// strings of fewer than 40 characters.
#pragma once

#include "lang/core/strings.h"

#include <cstdio>
#include <string>

struct ast_node;

// The string value of a string literal node (its length and the
// first and last nodes of its chain).
string_value literal_string(const ast_node *node);

// Writes the string into a stream, node by node.
void write_string_value(FILE *stream, const string_value &value);

// The text of a string of fewer than 40 characters. A longer one prints
// "Error - string too large for conversion\n" and gives the empty text;
// the run goes on.
std::string string_value_to_text(const string_value &value);

// The first n characters (none when n <= 0).
// Kept without a caller: nothing calls it yet.
std::string chars_to_text(int n, const char *characters);

// a followed by b.
// Kept without a caller: nothing calls it yet.
std::string concat_text(const std::string &a, const std::string &b);

// The characters of text in reverse order.
std::string reverse_text(const std::string &text);

// The decimal digits of n > 0; 0 and negative numbers give "".
std::string int_to_text(int n);  // kept without a caller: nothing calls it yet
