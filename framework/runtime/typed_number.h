// Numbers the operator types (input box values, answers to prompts), read by the C
// library's atoi rules with one difference: a value beyond int is held at INT_MAX or
// INT_MIN instead of wrapping.
#pragma once

// Leading blanks skipped, an optional sign, then the digits up to the first other
// character; 0 when there are none.
int AtoiClamped(const char* text);
