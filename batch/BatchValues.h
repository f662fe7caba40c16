// The values of one batch line: the thirteen numbers of a case, in the order of the variables
// (case/Variables.h), a case's name before them (--id), a comment after them, a line of column
// names; and, for a line that is none of these, what is wrong with it and its likely cause, in
// Czech without diacritics.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "case/NumberGrammar.h"
#include "case/Variables.h"

namespace prunik::batch {

// What one line holds.
enum class LineContent {
    Skipped,  // empty, only blanks and tabs, or its first non-blank character is "#"
    Values,   // thirteen numbers
    Bad,      // anything else
};

// Splits the line into values separated by blanks, tabs, or a comma with optional blanks around
// it, up to a "#" that begins a comment, and reads each as the input dialog reads a real number
// (ParseRealNumber, tokens of at most kRealTokenLength characters). values[0..12] is set for
// Values; message says, for Bad, what is wrong and where, and its likely cause (a decimal comma,
// semicolons, a unit, UTF-16 read as bytes), in Czech without diacritics, or with english in
// English (--messages en), the same message in the same order of its parts.
LineContent ParseBatchLine(std::string_view line, double (&values)[cases::kVariableCount],
                           std::string& message, bool english = false);

// What ParseBatchLine does after its check for a line to skip: the values of a line, or, with
// afterName, of the rest of a line after its case's name, which begins with the name's separator.
LineContent ParseBatchValues(std::string_view line, double (&values)[cases::kVariableCount],
                             std::string& message, bool afterName = false, bool english = false);

// The case's name that begins a line read with --id: its first field, any text without blanks,
// tabs, commas or control characters. name is set and line left with what follows the name, its
// separator first; false, with message set (in English with english), for a line that begins
// with no valid name. Call it on a line that isn't to be skipped.
bool SplitCaseName(std::string_view& line, std::string_view& name, std::string& message,
                   bool english = false);

// True for a line that holds no case: empty, blanks and tabs, or a comment.
bool IsSkippedLine(std::string_view line);

// True for a line of column names, as the first line of a file may be: fields (separated as
// values are, or by semicolons) of which none is a number or begins like one.
bool IsHeaderLine(std::string_view line);

// Reads the number field that starts at line[position], up to the next blank, tab or comma, in
// one pass (ScanRealNumber, the grammar that the dialog's ParseRealNumber takes). Returns the
// position after the field; ok says whether it is a finite real number of at most
// kRealTokenLength characters, as the dialog would take it, and value is then set.
std::size_t ReadNumberField(std::string_view line, std::size_t position, bool& ok, double& value);

}  // namespace prunik::batch
