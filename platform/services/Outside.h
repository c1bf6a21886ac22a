#pragma once
// The two outside services a desktop offers: opening a web link and sharing a text. The
// desktop versions use the system browser and SDL's clipboard plus a toast on screen; the
// recording versions keep what was asked for, for headless runs and tests.
#include <memory>
#include <string>
#include <vector>

namespace fb {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// Opens an http or https link in the system browser; false when refused or failed.
    virtual bool open(const std::string& url) = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    /// Offers a text to other applications.
    virtual void share(const std::string& text) = 0;
};

/// Only web links leave the game; anything else could start some other program.
bool isWebLink(const std::string& url);

/// The desktop's browser: through xdg-open on Linux (false when none takes the link), SDL elsewhere.
class SdlUrlOpener : public UrlOpener {
public:
    bool open(const std::string& url) override;
};

/// Puts the text on the clipboard and says so with a toast.
class ClipboardShareSheet : public ShareSheet {
public:
    void share(const std::string& text) override;
};

class RecordingUrlOpener : public UrlOpener {
public:
    bool open(const std::string& url) override;
    std::vector<std::string> opened;
    /// Refuses every link, as a desktop without a browser does.
    bool noBrowser = false;
};

class RecordingShareSheet : public ShareSheet {
public:
    void share(const std::string& text) override { shared.push_back(text); }
    std::vector<std::string> shared;
};

/// Facades over the running engine's services.
class Links {
public:
    static bool openURL(const std::string& url);
};
class NativeShare {
public:
    static void share(const std::string& text);
};

}  // namespace fb
