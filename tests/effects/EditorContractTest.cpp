// The contract every editor keeps with the design view, each one shown in a modal dialog as the tool
// dialog shows it: opening and closing with Cancel leaves the whole design byte for byte as it was,
// whether or not the user changed something in between, and the change flag is then False.
#include <gtest/gtest.h>

#include <functional>

#include "EditorTestSupport.h"
#include "effects/cwAngle.h"
#include "effects/cwBlur.h"
#include "effects/cwGlow.h"
#include "effects/cwLine.h"
#include "effects/cwReflect.h"
#include "effects/cwShadowLong.h"
#include "effects/cwWallShadow.h"
#include "model/cSVGItem.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Headless.h"
#include "widgets/cwDropDownList.h"

using namespace pv;
using namespace fxtest;

namespace {

// Runs editors of different types through one procedure. Each case carries its own way to build
// and to change its editor, so ShowModal needs only their common base type.
class EditorContract : public EditorTest {
  protected:
    // The key names the layer the editor opens on. The change also receives the fixture, because
    // stepping arrows and clicking buttons are helpers of the fixture.
    struct Case {
        const char* name;
        std::string key;
        std::function<std::shared_ptr<cwEffectEditor>(EditorContext)> make;
        double width, height;
        std::function<void(EditorContract&, cwEffectEditor&)> change;
    };

    // Hides the concrete editor type behind functions on the base type. The cast back holds
    // because the same case also makes the editor as an E; a different type would throw.
    template <class E>
    static Case Make(const char* name, std::string key, std::function<void(EditorContract&, E&)> change) {
        return {name,
                std::move(key),
                [](EditorContext c) { return std::make_shared<E>(std::move(c)); },
                E::DialogWidth,
                E::DialogHeight,
                [change](EditorContract& t, cwEffectEditor& e) { change(t, dynamic_cast<E&>(e)); }};
    }

    // Shows the editor modally; inside, the change runs (when asked for) and Escape closes the dialog.
    void ShowModal(const Case& c, bool changeSomething) {
        FillCandidates(c.key);
        auto layer = Layer(c.key);
        auto editor = c.make(Context(layer));
        editor->Init();
        // The outline editor leaves the rebuild after Cancel to the design view's handler.
        if (c.key == "line") editor->Changed.Connect([layer] { layer->SettingsRefresh(); });
        // The helpers send their input to the form member, so it points to the dialog while that
        // is open and is put back afterwards. Otherwise the changes would go to the main form.
        auto main = form;
        auto dialog = FormFactory::CreateForm(3, "ToolWindow", true, int(c.width), int(c.height + 30), true);
        dialog->Widgets().Add(editor, "Editor", 0, 0, c.width, c.height);
        bool ran = false;
        // The handler has to be in place before Show, because the modal dialog runs it and returns
        // only once it is closed.
        headless::OnModal([&](FormWindow& f) {
            ran = true;
            form = std::static_pointer_cast<FormWindow>(f.shared_from_this());
            if (changeSomething) {
                c.change(*this, *editor);
                // Proves that the change took effect; without it, a change that did nothing would
                // let the comparison after Cancel pass for no reason.
                EXPECT_TRUE(editor->IsSettingsChanged()) << c.name;
            }
            headless::PressKey(f, 27);
        });
        dialog->Show(1);
        form = main;
        // Guards against the handler never having run, in which case neither the change nor Escape
        // would have been tried.
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog->Visible()) << c.name << ": Escape ended the dialog";
        EXPECT_FALSE(editor->IsSettingsChanged()) << c.name;
        dialog->Unload();
    }
};

} // namespace

// Each editor runs twice on the same design, first only opened and then changed, so a failure
// tells whether opening or Cancel left something behind.
TEST_F(EditorContract, CancelLeavesTheDesignByteIdentical) {
    const std::vector<Case> cases = {
        Make<cwShadowLong>("long shadow", "shadow",
                           [](EditorContract& t, cwShadowLong& e) {
                               e.Angle().Angle(30);
                               e.DropDnOpacity().ListIndex(2);
                               e.BackgroundList().ListIndex(1);
                           }),
        Make<cwWallShadow>("wall shadow", "wall",
                           [](EditorContract& t, cwWallShadow& e) {
                               t.Arrow(e.UpDnX(), false, 3);
                               t.Arrow(e.UpDnBlur(), false);
                               e.BackgroundList().ListIndex(0);
                           }),
        Make<cwReflect>("mirroring", "mirror",
                        [](EditorContract& t, cwReflect& e) {
                            t.Arrow(e.UpDnHeight(), false, 2);
                            t.Arrow(e.UpDnOffset(), false);
                        }),
        Make<cwBlur>("blur", "_BaseIco",
                     [](EditorContract& t, cwBlur& e) {
                         t.Arrow(e.UpDnBlur(), false, 2);
                         e.DropDnOpacity().ListIndex(4);
                     }),
        Make<cwGlow>("glow", "glow",
                     [](EditorContract& t, cwGlow& e) {
                         t.Arrow(e.UpDnBlur(), false, 2);
                         e.DropDnOpacity().ListIndex(1);
                     }),
        Make<cwLine>("outline", "line",
                     [](EditorContract& t, cwLine& e) {
                         t.Click("btnDash");
                         t.Arrow(e.UpDnWidth(), false);
                     }),
    };
    for (const Case& c : cases) {
        for (bool changeSomething : {false, true}) {
            // Taken anew for each run, so a difference left by one case is not reported again by
            // the next.
            const auto before = Design();
            ShowModal(c, changeSomething);
            EXPECT_EQ(Design(), before) << c.name << (changeSomething ? " after changes" : " just opened");
        }
    }
    // The message after the check is evaluated only when the check fails, so the first entry is
    // not read from an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}
