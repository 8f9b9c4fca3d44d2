// writeXml: a value tree as an XML property list (the conventions are in
// XmlTextWriter.h), into one string sized ahead.
#include "Codec.h"
#include "ValueTree.h"
#include "XmlTextWriter.h"

namespace corvane::plist {

namespace {

// The size of a value's XML, a little generous: numbers count at their
// widest and escapes not at all. Past kMaxDepth it stops counting, as the
// write will fail there anyway. Sizing the document once keeps it from
// being copied as it grows, and from holding up to twice its size.
std::size_t sizeBound(const Value &value, int depth) {
    const std::size_t indent = std::size_t(depth);
    switch (value.type()) {
    case Type::String: return indent + 18 + value.string().size();
    case Type::Integer: return indent + 40;
    case Type::Real: return indent + 38;
    case Type::Boolean: return indent + 9;
    case Type::Date: return indent + 34;
    case Type::Data:
        return 2 * indent + 15 +
               base64::encodedLength(value.data().bytes.size(), xmltext::dataLineLength(depth), indent);
    case Type::Uid: return 4 * indent + 80;
    case Type::Array: {
        std::size_t size = 2 * indent + 17;
        if (depth < kMaxDepth)
            for (const Value &item : value.array()) size += sizeBound(item, depth + 1);
        return size;
    }
    case Type::Dictionary: {
        std::size_t size = 2 * indent + 15;
        if (depth < kMaxDepth)
            for (const auto &[key, item] : value.dictionary())
                size += indent + 12 + key.size() + sizeBound(item, depth + 1);
        return size;
    }
    }
    return 0;
}

}  // namespace

Result<std::string> writeXml(const Value &value, XmlOptions options) {
    TextOutput out(xmltext::kHeader.size() + sizeBound(value, 0) + xmltext::kFooter.size());
    ValueTree tree;
    XmlTextWriter<ValueTree> writer(tree, out, options.sortedKeys);
    if (!writer.write(&value)) return writer.takeError();
    return out.finish();
}

}  // namespace corvane::plist
