/*
 * Lays out a fixed panel for the wait at start-up: logo, product name, three short lines, a longer
 * note and a progress bar. The constructor does all the work; afterwards the owner of the panel
 * moves the bar through the public PB, whose range is 0 to 100.
 */
#include "app/cwWelcome.h"

#include "app/modGlobals.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/ImageList.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwImage.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwProgressBar.h"

namespace pv {

namespace {

// Labels start at 10 and are 380 wide, which leaves equal margins in a panel of 400. Alignment
// also decides wrapping: only labels with 0 wrap, the others stay on one line.
void AddLabel(ChildWidgets& children, const char* key, double top, double height, const std::string& caption,
              double fontSize, int alignment) {
    auto label = New_w<cwLabel>("cwLabel");
    children.Add(label, key, 10, top, 380, height, true);
    label->Caption(caption);
    label->Alignment(alignment);
    label->Widget().FontSize(fontSize);
    label->Widget().BackColor(-1);
    if (alignment == 0) label->WordWrap(true);
}

} // namespace

cwWelcome::cwWelcome() {
    const std::string logo = AppPath() + "/DocAndImages/Pellavine.svg";
    // The image must be in the list under this key before the widget below refers to it. If the
    // file does not exist, the panel is still built.
    if (FileSystem::FileExists(logo)) CairoEngine::Instance().ImageList()->AddImage("Logo1", logo, 100, 100);

    ChildWidgets& children = W->Widgets();
    auto img = New_w<cwImage>("cwImage");
    children.Add(img, "imgLogo", 130, 10, 100, 100, true);
    img->ImageKey("Logo1");
    img->Widget().Enabled(false);

    AddLabel(children, "lblPellavine", 90, 40, ProductName, 20, 2);
    // AddLabel returns nothing, so the label is fetched again by its key.
    children.Widget("lblPellavine").FontItalic(true);
    AddLabel(children, "lblInfo1", 130, 30, "The Icon Library for customized designs", 12, 2);
    AddLabel(children, "lblInfo2", 160, 20, "Please wait a moment", 10, 2);
    AddLabel(children, "lblInfo3", 180, 20, "The graphic collection will be decompressed", 10, 2);
    // Three lines of the note end above the progress bar.
    AddLabel(children, "lblInfo4", 210, 45,
             "If you installed the program in a system folder (such as /opt or /usr), please make sure that "
             "your user may write to its database folder.",
             9, 0);

    // The note above ends at 210 + 45 = 255, which leaves 5 units before the bar.
    PB = children.Add(std::make_shared<cwProgressBar>(), "PB", 10, 260, 380, 22, true);
    PB->Widget().Alpha(0.6);
    PB->Style(0);
    PB->BorderRadius(0);
    PB->Min(0);
    PB->Max(100);
}

} // namespace pv
