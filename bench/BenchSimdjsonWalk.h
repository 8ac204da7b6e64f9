#pragma once
// The floor the record decoders are measured against: simdjson parsing a
// document and touching every value in it.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvanel::bench {

// Touch every value: string lengths, numbers and flags.
inline size_t walk(simdjson::dom::element e)
{
    switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
        size_t sum = 0;
        for (simdjson::dom::element child : simdjson::dom::array(e))
            sum += walk(child);
        return sum;
    }
    case simdjson::dom::element_type::OBJECT: {
        size_t sum = 0;
        for (simdjson::dom::key_value_pair member : simdjson::dom::object(e))
            sum += member.key.size() + walk(member.value);
        return sum;
    }
    case simdjson::dom::element_type::STRING: return std::string_view(e).size();
    case simdjson::dom::element_type::INT64: return size_t(int64_t(e));
    case simdjson::dom::element_type::UINT64: return size_t(uint64_t(e));
    case simdjson::dom::element_type::DOUBLE: return size_t(double(e));
    case simdjson::dom::element_type::BOOL: return bool(e) ? 1 : 0;
    case simdjson::dom::element_type::NULL_VALUE: return 0;
    }
    return 0;
}

} // namespace korvanel::bench
