#pragma once
// The call log a stand-in keeps beside its program: one line per call, so
// tests can see which calls arrived, in which order, with which arguments.
namespace vd::stand_in {

// Appends the formatted line to <program folder>\<logName>. Several
// processes may append at once: a busy file is retried for about 2 s.
void AppendCallLine(const char* logName, const char* format, ...) __attribute__((format(printf, 2, 3)));

// <program folder>\<name>, or empty when the program path cannot be had.
const char* BesideProgram(const char* name, char* buffer, unsigned size);

}  // namespace vd::stand_in
