#include "core/bounded_json.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane {

namespace {

using nlohmann::ordered_json;
using Object = ordered_json::object_t;
using ObjectEntries = Object::Container;

// Objects with more keys than this get a hash index for the repeated-key check;
// smaller ones are scanned, which is cheaper for the usual handful of keys.
constexpr std::size_t INDEX_FROM = 8;

constexpr const char* NOT_JSON = "not valid JSON";

// Builds the value from the parser's events. Containers are filled in place: a
// pointer to an open container stays valid because only the innermost open
// container ever grows.
class Builder {
public:
    explicit Builder(const JsonReadLimits& limits) : _limits(limits) {}

    ordered_json take() { return std::move(_root); }
    const std::string& error() const { return _error; }
    std::size_t offset() const { return _offset; }

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(ordered_json::number_integer_t v) { return value(v); }
    bool number_unsigned(ordered_json::number_unsigned_t v) { return value(v); }
    bool number_float(ordered_json::number_float_t v, const std::string&) { return value(v); }
    bool string(std::string& v) { return value(std::move(v)); }
    bool binary(ordered_json::binary_t&) { return fail("binary values are not JSON", 0); }

    bool start_object(std::size_t) { return open(ordered_json::object()); }
    bool start_array(std::size_t) { return open(ordered_json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        Frame& frame = _stack.back();
        ObjectEntries& entries = *frame.container->get_ptr<Object*>();
        std::size_t at = entries.size();
        if (frame.index) {
            const auto it = frame.index->find(k);
            if (it != frame.index->end()) at = it->second;
        } else {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].first == k) {
                    at = i;
                    break;
                }
            }
        }
        if (at == entries.size()) {
            if (!frame.index && entries.size() >= INDEX_FROM) {
                frame.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
                for (std::size_t i = 0; i < entries.size(); ++i) frame.index->emplace(entries[i].first, i);
            }
            if (frame.index) frame.index->emplace(k, at);
            entries.emplace_back(std::move(k), nullptr);
        }
        frame.pending = &entries[at].second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        return fail(NOT_JSON, position);
    }

private:
    struct Frame {
        ordered_json* container;
        ordered_json* pending = nullptr;  // an object's slot for its next value
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    bool fail(std::string message, std::size_t position) {
        if (_error.empty()) {
            _error = std::move(message);
            _offset = position;
        }
        return false;
    }

    bool count() {
        if (++_values > _limits.max_values)
            return fail("more than " + std::to_string(_limits.max_values) + " JSON values", 0);
        return true;
    }

    // Places a value where the parser is and returns where it went.
    ordered_json* place(ordered_json&& v) {
        if (_stack.empty()) {
            _root = std::move(v);
            return &_root;
        }
        Frame& frame = _stack.back();
        if (frame.container->is_array()) {
            frame.container->get_ptr<ordered_json::array_t*>()->push_back(std::move(v));
            return &frame.container->back();
        }
        *frame.pending = std::move(v);
        return frame.pending;
    }

    bool value(ordered_json&& v) {
        if (!count()) return false;
        place(std::move(v));
        return true;
    }

    bool open(ordered_json&& container) {
        if (!count()) return false;
        if (static_cast<int>(_stack.size()) >= _limits.max_depth)
            return fail("JSON nested deeper than " + std::to_string(_limits.max_depth) + " levels", 0);
        _stack.push_back(Frame{place(std::move(container)), nullptr, nullptr});
        return true;
    }

    bool close() {
        _stack.pop_back();
        return true;
    }

    const JsonReadLimits& _limits;
    ordered_json _root;
    std::vector<Frame> _stack;
    std::size_t _values = 0;
    std::string _error;
    std::size_t _offset = 0;
};

}  // namespace

JsonReadResult read_bounded_json(std::string_view text, const JsonReadLimits& limits) {
    Builder builder(limits);
    JsonReadResult result;
    bool ok = false;
    try {
        ok = ordered_json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        // Only allocation can throw here; report it like any other refusal.
        result.error = e.what();
        return result;
    }
    if (!ok) {
        result.offset = std::min(builder.offset(), text.size());
        if (builder.error() == NOT_JSON || builder.error().empty()) {
            // Line and column rather than the parser's own text, which quotes the input.
            const std::string_view before = text.substr(0, result.offset);
            const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
            const std::size_t last_newline = before.rfind('\n');
            const std::size_t column =
                last_newline == std::string_view::npos ? result.offset : result.offset - last_newline - 1;
            result.error = NOT_JSON;
            result.error += " at line ";
            result.error += std::to_string(line);
            result.error += ", column ";
            result.error += std::to_string(std::max<std::size_t>(column, 1));
        } else {
            result.error = builder.error();
        }
        return result;
    }
    result.value = builder.take();
    return result;
}

std::size_t json_value_count(const ordered_json& value) {
    std::size_t count = 0;
    std::vector<const ordered_json*> pending{&value};
    while (!pending.empty()) {
        const ordered_json* v = pending.back();
        pending.pop_back();
        ++count;
        if (v->is_structured())
            for (const ordered_json& child : *v) pending.push_back(&child);
    }
    return count;
}

}  // namespace korvane
