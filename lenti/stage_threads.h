// How many threads the picture stages use, and the row split they share.
#pragma once
#include <functional>

int StageThreads();
void ForRowRanges(int rows, const std::function<void(int begin, int end)>& body);
