#pragma once

namespace corvane {

class PlistConversionInfoObject;

// The owner of conversion items, told when an item's file has gone.
class PlistConversionInfoObjectDelegate {
public:
    virtual ~PlistConversionInfoObjectDelegate() = default;

    // The item's file was moved, renamed or deleted. Always called on the
    // GUI thread, from the event loop; may come twice for one item, so
    // treat a second notice as harmless.
    virtual void plistFileURLMovedOrDeletedForPlistConversionInfoObject(PlistConversionInfoObject *item) = 0;
};

}  // namespace corvane
