/*
 * Comparisons of slot identities and lookups of kind facts, each kind lookup reading one field
 * from FactsOfKindCode's record for the code. IdentityMatch compares eight identity fields and
 * ShortMatch only vendor, product and kind; neither looks at the runtime fields, the partner
 * fields or the name.
 */
#include "discovery/DeviceSlot.h"

namespace ivra {

bool IdentityMatch(const DeviceSlot& a, const DeviceSlot& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.interfaceNumber == b.interfaceNumber &&
           a.collectionNumber == b.collectionNumber && a.kind == b.kind && a.role == b.role &&
           a.usagePage == b.usagePage && a.usage == b.usage;
}

bool ShortMatch(const DeviceSlot& a, const DeviceSlot& b) {
    return a.vendorId == b.vendorId && a.productId == b.productId && a.kind == b.kind;
}

uint16_t CableKindOf(uint16_t deviceKind) {
    return FactsOfKindCode(deviceKind).cableCode;
}

bool IsReceiverKind(uint16_t deviceKind) {
    return FactsOfKindCode(deviceKind).isReceiver;
}

KindTransportParams TransportParamsForKind(uint16_t deviceKind) {
    const KindCodeFacts facts = FactsOfKindCode(deviceKind);
    // The braces fill TransportParams' fields in declaration order: receiver mode, chunk size,
    // timeout.
    return {facts.receiverMode, facts.chunkSize, facts.timeoutMs};
}

const char* KindName(uint16_t deviceKind) {
    return FactsOfKindCode(deviceKind).displayName;
}

}  // namespace ivra
