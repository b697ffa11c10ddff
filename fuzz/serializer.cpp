// Feeds arbitrary bytes to the record reader: the first byte picks the layout, the rest is
// the body. The reader walks typed fields, nested records and a variable store with its
// local scopes, as a save-file load does.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "fs/memory.h"
#include "save/serializer.h"
#include "value/velmira_variables.h"

namespace {

using velmira::CMemory;
using velmira::CSerializer;

struct Node : velmira::ISerializable {
    std::int32_t number = 0;
    std::string name;
    std::map<std::string, std::shared_ptr<Node>> children;
    std::list<Node> list;

    void serialize(CSerializer& s) const override {
        s.writeInt(1, number);
        s.writeString(2, name);
        s.writeObjectMap(3, children);
        s.writeObjects(4, list);
    }
    void deserialize(CSerializer& s) override {
        s.readInt(1, number);
        s.readString(2, name);
        s.readObjectMap(3, children);
        s.readObjects(4, list);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    const CMemory body = CMemory::copyOf(data + 1, size - 1);
    CSerializer reader(body, mode == 1 ? CSerializer::kInlineTable : CSerializer::kTrailerTable,
                       mode == 2);

    std::int32_t n = 0;
    bool flag = false;
    float real = 0;
    std::string text;
    std::vector<std::string> vector;
    std::deque<std::string> deque;
    std::set<std::string> set;
    std::map<std::string, std::string> stringMap;
    std::map<std::int32_t, Node> intObjects;
    std::unordered_set<std::int32_t> intSet;
    Node node;
    velmira::CVelmiraVariables variables;

    reader.readInt(1, n);
    reader.readBool(2, flag);
    reader.readFloat(3, real);
    reader.readString(4, text);
    reader.readStrings(5, vector);
    reader.readStrings(6, deque);
    reader.readStrings(7, set);
    reader.readStringMap(8, stringMap);
    reader.readObject(9, node);
    reader.readIntObjectMap(10, intObjects);
    reader.readIntSet(11, intSet);
    reader.readObject(30, variables);
    variables.deserializeNameSpace(reader, 12);
    // Sequential reads from where the stream stands, as an archive index does.
    reader.readObject(0, node);
    reader.readStrings(0, vector);
    return 0;
}
