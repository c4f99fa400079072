#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// A small map that keeps its entries in insertion order (like the dicts of the settings
// file): new keys are appended, assigning an existing key keeps its place. Lookups are
// linear, which suits the small tables of the settings (at most a few dozen entries).
// Equality ignores the order; keys() gives the order.
template <typename K, typename V>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using container_type = std::vector<value_type>;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;
    using size_type = std::size_t;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& e : entries) insert_or_assign(e.first, e.second);
    }

    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }
    const_iterator cbegin() const { return _entries.cbegin(); }
    const_iterator cend() const { return _entries.cend(); }

    size_type size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    void clear() { _entries.clear(); }

    iterator find(const K& key) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->first == key) return it;
        return _entries.end();
    }
    const_iterator find(const K& key) const {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->first == key) return it;
        return _entries.end();
    }
    bool contains(const K& key) const { return find(key) != end(); }
    size_type count(const K& key) const { return contains(key) ? 1 : 0; }

    // The value of key, appended default-constructed when missing.
    V& operator[](const K& key) {
        auto it = find(key);
        if (it != end()) return it->second;
        _entries.emplace_back(key, V{});
        return _entries.back().second;
    }
    V& at(const K& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at: no such key");
        return it->second;
    }
    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("OrderedMap::at: no such key");
        return it->second;
    }
    // Pointer to the value of key, or nullptr.
    const V* get(const K& key) const {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    V* get(const K& key) {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    V value_or(const K& key, V fallback) const {
        const V* v = get(key);
        return v ? *v : std::move(fallback);
    }

    // Sets key to value; a new key is appended. Returns whether the key was new.
    std::pair<iterator, bool> insert_or_assign(const K& key, V value) {
        auto it = find(key);
        if (it != end()) {
            it->second = std::move(value);
            return {it, false};
        }
        _entries.emplace_back(key, std::move(value));
        return {std::prev(_entries.end()), true};
    }
    // Adds key with value only when the key is missing.
    std::pair<iterator, bool> insert(value_type entry) {
        auto it = find(entry.first);
        if (it != end()) return {it, false};
        _entries.push_back(std::move(entry));
        return {std::prev(_entries.end()), true};
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(const K& key, Args&&... args) {
        auto it = find(key);
        if (it != end()) return {it, false};
        _entries.emplace_back(key, V(std::forward<Args>(args)...));
        return {std::prev(_entries.end()), true};
    }

    size_type erase(const K& key) {
        auto it = find(key);
        if (it == end()) return 0;
        _entries.erase(it);
        return 1;
    }
    iterator erase(const_iterator pos) { return _entries.erase(pos); }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_entries.size());
        for (const auto& e : _entries) out.push_back(e.first);
        return out;
    }
    std::map<K, V> to_std_map() const { return std::map<K, V>(_entries.begin(), _entries.end()); }

    // Same keys with the same values, in any order.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
        if (a.size() != b.size()) return false;
        for (const auto& e : a._entries) {
            const V* other = b.get(e.first);
            if (!other || !(*other == e.second)) return false;
        }
        return true;
    }

private:
    container_type _entries;
};

// Face letter -> "#RRGGBB".
using FaceColorMap = OrderedMap<std::string, std::string>;
// Key name ("J", ";", ...) -> move token or KeyAction word.
using KeyMap = OrderedMap<std::string, std::string>;
// PuzzleType -> face colours.
using PuzzleColorMap = OrderedMap<std::string, FaceColorMap>;
// PuzzleType -> number (seconds per turn, gap fraction).
using PuzzleNumberMap = OrderedMap<std::string, double>;
// Cube size -> key map.
using KeyMapsBySize = OrderedMap<int, KeyMap>;

}  // namespace korvane
