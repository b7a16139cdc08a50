// Checking, part three: values with a shape of their own.
//
//   nested        records (events in them too), colours, enumerations, lists of them and lists of lists
//   sparse        a list written as its length and the entries it has
//   record        a JSON object of a record's fields
//   color         [r, g, b], [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA"
//   enumeration   a registered name, or its number
//   inBounds      the least value a field declares
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/Checker.h"

namespace engine {
namespace scenefile {

// Turns the JSON of a structured field value into a flat run in out_.items, judging it against the
// field's registered description on the way. nested picks by kind and calls itself for list
// elements, and through record for a record's fields, so a container's head comes before its
// contents. Leaf kinds fill one local item, pushed only if they pass. Faults take their place from
// path_, so it is extended before going down a level and PathScope puts it back. On false, items
// already pushed stay, so only a true result describes a whole value.
bool Checker::nested(const ValueInfo& v, const FieldInfo* bound, const Node& n, std::uint32_t line) {
    scenefile::Item item;
    switch (v.kind) {
        case FieldKind::List: {
            if (n.kind == NodeKind::Object) {
                // Sparse: the entries it leaves out keep the list's default.
                std::vector<const Node*> elements;
                // A malformed sparse list stops here, before its head is pushed, so the values of
                // its good entries are not looked at until the list itself reads well.
                if (!sparse(n, line, elements)) return false;
                item.integer = static_cast<int>(elements.size());
                // The head goes in before the elements: [5, 7] gives an item holding 2, then 5,
                // then 7. No item closes the list, so the count is the only sign of where it ends.
                out_.items.push_back(item);
                bool ok = true;
                std::size_t i = 0;
                for (const Node* element : elements) {
                    PathScope scope(path_);
                    appendIndex(path_, i++);
                    if (element) {
                        Patched value(*this, *element);
                        // nested stands left of && so that the remaining entries are still checked
                        // after one has failed. bound goes down unchanged, so a field's limits
                        // apply to the numbers in its lists at any depth.
                        ok = nested(*v.element, bound, *value, value->line) && ok;
                    } else {
                        scenefile::Item hole;
                        // One item stands in for the missing entry, so the head's count still
                        // matches what follows. Length 3 with only entry 1 given as 7 makes 3,
                        // hole, 7, hole.
                        hole.hole = true;
                        out_.items.push_back(hole);
                    }
                }
                return ok;
            }
            if (n.kind != NodeKind::Array) {
                fault(line, std::string("expected an array, got ") + describe(n));
                return false;
            }
            auto list = t_.kids(n);
            item.integer = static_cast<int>(list.size());
            out_.items.push_back(item);
            bool ok = true;
            std::size_t i = 0;
            for (const Node& element : list) {
                PathScope scope(path_);
                appendIndex(path_, i++);
                Patched value(*this, element);
                ok = nested(*v.element, bound, *value, value->line) && ok;
            }
            return ok;
        }
        case FieldKind::Record:
            return record(*v.record, n, line);
        case FieldKind::Vec3:
            if (!vec3(n, line, item.v)) return false;
            break;
        case FieldKind::Color:
            if (!color(n, line, item.v)) return false;
            break;
        case FieldKind::Enum:
            if (!enumeration(*v.enumeration, n, line, item.integer)) return false;
            break;
        case FieldKind::Event:
            // A record's event: its run of bindings rides in the item's span.
            if (!checkBindings(n, line, item.str)) return false;
            break;
        default: {
            Refusal why;
            if (!scalar(n, wantFor(v.kind), v.refType, item, why)) {
                refuse(line, why);
                return false;
            }
            // Runs only once scalar has accepted the value, because it reads the number scalar put
            // in item.
            if (!inBounds(bound, v.kind, item, line)) return false;
            break;
        }
    }
    out_.items.push_back(item);
    return true;
}

// Writes a head with the number of fields given, then for each a key item holding the field's
// index in type.fields, followed by its value's items. Fields left out are neither reported nor
// written. On a record of a and b, { "b": 4 } gives 1, 1, 4.
bool Checker::record(const TypeInfo& type, const Node& n, std::uint32_t line) {
    if (n.kind != NodeKind::Object) {
        fault(line, "expected an object of " + type.name + " fields, got " + describe(n));
        return false;
    }
    // The head is kept by index, not by reference: the nested calls push onto the same vector and
    // may move its storage.
    const std::size_t head = out_.items.size();
    out_.items.emplace_back();
    // Records are small: a bit per field finds keys given twice (a list of
    // the fields met, past the 64th).
    std::uint64_t seen = 0;
    std::vector<std::size_t> seenLate;
    bool ok = true;
    int given = 0;
    for (const Node& m : t_.kids(n)) {
        std::string_view name = t_.key(m);
        const FieldInfo* field = type.field(name);
        const auto index = field ? static_cast<std::size_t>(field - type.fields.data()) : 0;
        bool twice = false;
        // Shifting a 64-bit value by 64 or more is undefined, so fields from index 64 on go to
        // seenLate.
        if (field && index < 64) {
            twice = seen & (std::uint64_t{1} << index);
            seen |= std::uint64_t{1} << index;
        } else if (field) {
            twice = std::find(seenLate.begin(), seenLate.end(), index) != seenLate.end();
            seenLate.push_back(index);
        }
        if (!field || twice) {
            fault(m.keyLine, (field ? "duplicate field " : "unknown field ") + quoted(name));
            ok = false;
            continue;
        }
        scenefile::Item key;
        key.integer = static_cast<int>(index);
        out_.items.push_back(key);
        // Counted once the key is accepted, whether or not its value passes, so it matches the
        // number of key items pushed.
        ++given;
        PathScope scope(path_);
        path_ += '.';
        path_ += field->name;
        // An override may replace the value: its own, under the record's key.
        Patched value(*this, m);
        ok = nested(*field->value, field, *value, value->keyLine) && ok;
    }
    out_.items[head].integer = given;
    return ok;
}

// Checks only the list's shape and gives elements one slot per entry: the node written for it, or
// null where none is. Both keys are collected first because they may come in either order, and an
// index cannot be judged without the length.
bool Checker::sparse(const Node& n, std::uint32_t line, std::vector<const Node*>& elements) {
    const Node* length = nullptr;
    const Node* at = nullptr;
    bool ok = true;
    for (const Node& m : t_.kids(n)) {
        // slot is the local this key fills. Null means an unknown key, and one already filled
        // means a duplicate, of which the first is kept.
        const Node** slot = m.key == kLength ? &length : m.key == kAt ? &at : nullptr;
        if (!slot || *slot) {
            fault(m.keyLine, (slot ? "duplicate key " : "unknown key ") + quoted(t_.key(m)) +
                                 " (a sparse list is { \"length\": N, \"at\": { \"INDEX\": value } })");
            ok = false;
            continue;
        }
        *slot = &m;
    }
    if (!length) {
        fault(line, "expected an array, or a sparse list with a \"length\"");
        return false;
    }
    scenefile::Item count;
    Refusal why;
    // scalar runs first, since count holds nothing until it succeeds, and negative counts are
    // ruled out before the cast to unsigned.
    if (!scalar(*length, Want::Int, nullptr, count, why) || count.integer < 0 ||
        static_cast<std::uint32_t>(count.integer) > kMaxSparseLength) {
        fault(length->keyLine, "length: expected an entry count from 0 to " + std::to_string(kMaxSparseLength) +
                                   ", got " + (isNumber(*length) ? literal(t_, *length) : describe(*length)));
        return false;
    }
    if (at && at->kind != NodeKind::Object) {
        fault(at->keyLine, std::string("at: expected an object of entries by index, got ") + describe(*at));
        return false;
    }
    // A length costs memory without any entries being written for it, so the counts of separate
    // lists add up in one total. The list that crosses the limit is the one whose count, taken off
    // again, brings the total back within it: with a limit of 100, lists of 60, 50 and 10 fault at
    // the second only.
    sparseEntries_ += static_cast<std::uint64_t>(count.integer);
    if (sparseEntries_ > kMaxSparseEntries) {
        // Said once: every later sparse list is past the bound too.
        if (sparseEntries_ - static_cast<std::uint64_t>(count.integer) <= kMaxSparseEntries)
            fault(length->keyLine,
                  "sparse lists hold more than " + std::to_string(kMaxSparseEntries) + " entries in all");
        return false;
    }
    elements.assign(static_cast<std::size_t>(count.integer), nullptr);
    if (!at) return ok;
    for (const Node& m : t_.kids(*at)) {
        const std::string_view key = t_.key(m);
        // Written as a plain decimal index, as a list shows it: "0", "12".
        std::size_t index = 0;
        // Six digits at most keep index within 999999. Refusing leading zeros leaves one spelling
        // per index, so "7" and "07" cannot both name entry 7. Once a character fails, plain stays
        // false and index stops growing.
        bool plain = !key.empty() && key.size() <= 6 && (key.size() == 1 || key[0] != '0');
        for (char c : key) {
            plain = plain && c >= '0' && c <= '9';
            if (plain) index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        if (!plain || index >= elements.size()) {
            // An empty list gets its own wording, as size() - 1 would wrap round to a huge number.
            fault(m.keyLine, (elements.empty() ? std::string("at: the list has no entries, got ")
                                               : "at: expected an index from 0 to " +
                                                     std::to_string(elements.size() - 1) + ", got ") +
                                 quoted(key));
            ok = false;
        } else if (elements[index]) {
            fault(m.keyLine, "at: entry " + std::string(key) + " given twice");
            ok = false;
        } else {
            elements[index] = &m;
        }
    }
    return ok;
}

namespace {
// Gives 0 to 15, so 'b' is 'b' - 'a' + 10 = 11, or -1 for any other character. color tests for the
// -1 before it combines digits.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Checker::color(const Node& n, std::uint32_t line, float out[4]) {
    // Alpha is set before either form is read, so a colour written without it gets 1; the
    // four-channel forms write over it.
    out[3] = 1;
    if (n.kind == NodeKind::String) {
        std::string_view s = t_.str(n);
        // The length is tested first, so s[0] is not read from an empty string.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        for (std::size_t i = 1; ok && i < s.size(); ++i) ok = hexDigit(s[i]) >= 0;
        if (!ok) {
            fault(line, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + quoted(s));
            return false;
        }
        // Two digits make a channel: "#FF8000" gives 255, 128 and 0, so 1, about 0.502 and 0.
        // Seven characters end the loop after three channels, nine after four.
        for (std::size_t c = 0; 1 + 2 * c < s.size(); ++c)
            out[c] = static_cast<float>(hexDigit(s[1 + 2 * c]) * 16 + hexDigit(s[2 + 2 * c])) / 255.f;
        return true;
    }
    if (n.kind != NodeKind::Array) {
        fault(line, std::string("expected a colour [r, g, b, a] or \"#RRGGBBAA\", got ") + describe(n));
        return false;
    }
    auto channels = t_.kids(n);
    if (channels.size() != 3 && channels.size() != 4) {
        fault(line, "expected a colour [r, g, b] or [r, g, b, a], got " + std::to_string(channels.size()) + " values");
        return false;
    }
    bool ok = true;
    std::size_t i = 0;
    for (const Node& written : channels) {
        Patched channel(*this, written);
        const Node& c = *channel;
        PathScope scope(path_);
        appendIndex(path_, i);
        scenefile::Item item;
        Refusal why;
        // scalar narrows to float before the range test, so 1.00000001 becomes 1 and passes, while
        // 1.5 is refused. A bad channel does not end the loop, so the others are still checked.
        if (!scalar(c, Want::Float, nullptr, item, why)) {
            refuse(c.line, why);
            ok = false;
        } else if (!(item.v[0] >= 0 && item.v[0] <= 1)) {
            fault(c.line, "expected a colour channel from 0 to 1, got " + literal(t_, c));
            ok = false;
        } else {
            out[i] = item.v[0];
        }
        ++i;
    }
    return ok;
}

// A name and a number both end as the number in out, which is left alone on failure. Other input,
// a float included, falls through to the message that lists the choices.
bool Checker::enumeration(const EnumInfo& e, const Node& n, std::uint32_t line, int& out) {
    if (n.kind == NodeKind::String) {
        if (const int* v = e.valueOf(t_.str(n))) {
            out = *v;
            return true;
        }
    } else if (n.kind == NodeKind::Int || n.kind == NodeKind::UInt) {
        // Tested before the cast, which would cut 4294967296 down to 0 and could then match a
        // value registered as 0.
        const bool inRange = n.kind == NodeKind::Int ? n.num.i >= std::numeric_limits<int>::min() &&
                                                           n.num.i <= std::numeric_limits<int>::max()
                                                     : n.num.u <= std::numeric_limits<int>::max();
        const int v =
            inRange ? static_cast<int>(n.kind == NodeKind::Int ? n.num.i : static_cast<std::int64_t>(n.num.u)) : 0;
        if (inRange && e.nameOf(v)) {
            out = v;
            return true;
        }
    }
    std::string allowed;
    for (const auto& [name, value] : e.values) {
        if (!allowed.empty()) allowed += ", ";
        allowed += scenefile::quoted(name) + " (" + std::to_string(value) + ")";
    }
    const std::string got = n.kind == NodeKind::String ? quoted(t_.str(n)) : literal(t_, n);
    fault(line, "expected " + e.name + ": one of " + (allowed.empty() ? "(no names registered)" : allowed) +
                    ", by name or number, got " + got);
    return false;
}

// Limits are inclusive and apply to Int and Float only; other kinds, and fields that declare no
// limit, pass. kind decides which member of value is read, so it must be the kind the value was
// read as.
bool Checker::inBounds(const FieldInfo* bound, FieldKind kind, const scenefile::Item& value, std::uint32_t line) {
    if (!bound || (!bound->hasMin && !bound->hasMax)) return true;
    double v;
    if (kind == FieldKind::Int)
        v = value.integer;
    else if (kind == FieldKind::Float)
        v = value.v[0];
    else
        return true;
    const bool low = bound->hasMin && v < bound->min;
    const bool high = bound->hasMax && v > bound->max;
    if (!low && !high) return true;
    char text[32];
    // %g prints a limit of 0.5 as 0.5, where std::to_string would give 0.500000.
    std::snprintf(text, sizeof text, "%g", low ? bound->min : bound->max);
    char got[32];
    std::snprintf(got, sizeof got, "%g", v);
    fault(line, std::string(low ? "expected at least " : "expected at most ") + text + ", got " + got);
    return false;
}

}  // namespace scenefile
}  // namespace engine
