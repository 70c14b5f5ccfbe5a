#pragma once
// Small lists of kept results, the most recently used last: a hit moves to the end, and a new result
// pushes out the oldest past the limit.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace pv {

template <class T>
void KeepNewest(std::vector<T>& records, typename std::vector<T>::iterator hit) {
    std::rotate(hit, hit + 1, records.end());
}

template <class T>
void AddNewest(std::vector<T>& records, T record, size_t limit) {
    if (records.size() >= limit) records.erase(records.begin());
    records.push_back(std::move(record));
}

} // namespace pv
