#pragma once

namespace corvane {

class PlistPlainTextViewerWindowController;

// The owner of a viewer: told when the viewer's window is closing, whether the
// user closed it or a failed load did, so that it can release the controller.
class PlistPlainTextViewerWindowControllerDelegate {
public:
    virtual ~PlistPlainTextViewerWindowControllerDelegate() = default;
    virtual void plistPlainTextViewerWindowControllerDidFinish(PlistPlainTextViewerWindowController *controller) = 0;
};

} // namespace corvane
