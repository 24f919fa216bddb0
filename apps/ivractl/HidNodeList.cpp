/*
 * Groups HID interface entries by their node, which is the part of the path before '#', and
 * renders the groups either as one JSON object or as indented text. GroupByNode keeps each node
 * once, in a vector in first-seen order, and keeps the node's entries in a map. Both outputs
 * therefore list nodes in discovery order, with collections in entry order. The ids and the
 * interface number shown for a node come from its first entry. The groups hold pointers into the
 * caller's vector, which each function uses only while that vector is alive.
 */
#include "HidNodeList.h"

#include <cstdio>
#include <map>
#include <ostream>

namespace ivra::cli {
namespace {

// Masked to 16 bits, so the text is always four lowercase digits and fits the 8-byte buffer; 0x46D
// prints as "046d".
std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFFu);
    return text;
}

// Collections of one node together, nodes in the order they were found.
struct NodeGroups {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const HidInterfaceEntry*>> byNode;
};

NodeGroups GroupByNode(const std::vector<HidInterfaceEntry>& entries) {
    NodeGroups groups;
    for (const HidInterfaceEntry& entry : entries) {
        const std::string node = HidNodeOf(entry.path);
        // A node is appended to the order only the first time it is seen, so duplicates keep their
        // first position.
        if (groups.byNode.find(node) == groups.byNode.end()) groups.order.push_back(node);
        groups.byNode[node].push_back(&entry);
    }
    return groups;
}

}  // namespace

std::string HidNodeOf(const std::string& path) {
    // If the path has no '#', find returns npos and the whole path is the node.
    return path.substr(0, path.find('#'));
}

Json::Value HidNodesJson(const std::vector<HidInterfaceEntry>& entries) {
    NodeGroups groups = GroupByNode(entries);
    Json::Value root(Json::objectValue);
    Json::Value& nodes = root["nodes"] = Json::Value(Json::arrayValue);
    for (const std::string& node : groups.order) {
        // front() is safe because a node enters groups.order only together with an entry.
        const HidInterfaceEntry& first = *groups.byNode[node].front();
        Json::Value item(Json::objectValue);
        item["node"] = node;
        item["vendorId"] = first.attributes.vendorId;
        item["productId"] = first.attributes.productId;
        item["interface"] = first.interfaceNumber;
        Json::Value& collections = item["collections"] = Json::Value(Json::arrayValue);
        for (const HidInterfaceEntry* entry : groups.byNode[node]) {
            Json::Value collection(Json::objectValue);
            collection["collection"] = entry->collectionNumber;
            collection["usagePage"] = entry->usagePage;
            collection["usage"] = entry->usage;
            collections.append(collection);
        }
        nodes.append(item);
    }
    return root;
}

void PrintHidNodes(std::ostream& out, const std::vector<HidInterfaceEntry>& entries) {
    NodeGroups groups = GroupByNode(entries);
    if (groups.order.empty()) out << "no HID devices\n";
    for (const std::string& node : groups.order) {
        const HidInterfaceEntry& first = *groups.byNode[node].front();
        out << node << "  " << Hex4(first.attributes.vendorId) << ":" << Hex4(first.attributes.productId)
            << "  interface " << first.interfaceNumber << "\n";
        for (const HidInterfaceEntry* entry : groups.byNode[node]) {
            out << "  collection " << entry->collectionNumber << "  usage page 0x" << Hex4(entry->usagePage)
                << "  usage 0x" << Hex4(entry->usage) << "\n";
        }
    }
}

}  // namespace ivra::cli
