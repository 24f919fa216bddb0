/*
 * Builds the device object for an option row: the registered kind's driver maker when one exists,
 * otherwise a plain KestrelUSBDevice.
 */
#include "services/DeviceKindFactory.h"

#include "services/KindRegistry.h"

namespace ivra {

DevicePtr MakeKindDevice(const DeviceOptionRow& option, const DriverContext& context) {
    const KindTraits* traits = FindKindByCode(static_cast<uint16_t>(option.kind));
    if (traits && traits->makeDriver) return traits->makeDriver(context);
    return MakeDevice<KestrelUSBDevice>(context);
}

}  // namespace ivra
