// The message box, the error report and the tool dialog, answered by scripted modal actions.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modShowMsgBox.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwMsgBox.h"

using namespace pv;
using apptest::AppEnv;
namespace fs = std::filesystem;

namespace {

struct Seen {
    std::string caption, text;
    double width = 0, height = 0;
    bool hadCheckBox = false;
    std::string checkBoxCaption;
};

// The next modal loop clicks the given widgets below the hosted body, in order ("" closes the window).
void Answer(std::vector<std::string> clicks, Seen* seen = nullptr) {
    headless::OnModal([clicks, seen](FormWindow& form) {
        if (seen) {
            seen->caption = form.Caption();
            seen->width = form.Width();
            seen->height = form.Height();
            auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
            if (body) {
                seen->text = std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption();
                seen->hadCheckBox = body->Widgets().Exists("btnNoMessage");
                if (seen->hadCheckBox)
                    seen->checkBoxCaption =
                        std::dynamic_pointer_cast<cwButton>(body->Widgets().Item("btnNoMessage"))->Caption();
            }
        }
        for (const auto& c : clicks) {
            if (c.empty()) headless::CloseWindow(form);
            else headless::Click(form, "ToolWindows/" + c);
        }
    });
}

} // namespace

TEST(ShowMsgBox, ResultsOfEveryButton) {
    AppEnv env("msgbox");
    env.Open();
    struct Case {
        int style;
        bool useForAll;
        std::vector<std::string> clicks;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, false, {"btnOk"}, 1},
        {16, false, {"btnOk"}, 1},
        {3, false, {"btnCancel"}, 2},
        {3, false, {"btnYes"}, 6},
        {4, false, {"btnYes"}, 6},
        {4, false, {"btnNo"}, 7},
        {3, true, {"btnNoMessage", "btnYes"}, 5},
        {3, true, {"btnNoMessage", "btnNo"}, 2}, // No for all answers as Cancel
        {3, true, {"btnNoMessage", "btnNoMessage", "btnNo"}, 7},
        // Closed without a button: a question goes no further (Cancel, else No); a message gives 0.
        {4, false, {""}, 7},
        {3, false, {""}, 2},
        {3, true, {"btnNoMessage", ""}, 2},
        {0, false, {""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " clicks " << c.clicks.front());
        Answer(c.clicks);
        EXPECT_EQ(ShowMsgBox("Title", "Message", c.style, "", c.useForAll), c.expected);
        EXPECT_EQ(headless::PendingModalActions(), 0);
    }
}

// Escape leaves a box as dialogs are left: Cancel where it has one, else No, else Ok. A Yes/No question
// whose caller tells a close without an answer apart is left unanswered instead (its No loses work).
TEST(ShowMsgBox, EscapeAnswersCancelElseNoElseOk) {
    AppEnv env("escape");
    env.Open();
    for (auto [style, expected] : {std::pair{3, 2}, {4, 7}, {0, 1}, {16, 1}}) {
        SCOPED_TRACE(style);
        for (const bool asked : {false, true}) {
            headless::OnModal([](FormWindow& form) { headless::KeyDown(form, vk::Escape); });
            bool closed = false;
            EXPECT_EQ(ShowMsgBox("Title", "Message", style, "", false, asked ? &closed : nullptr), expected);
            EXPECT_EQ(headless::PendingModalActions(), 0);
            EXPECT_EQ(closed, asked && style == 4);
        }
    }
    // The answers by button stay as they were for such a question.
    bool closed = true;
    Answer({"btnNo"});
    EXPECT_EQ(ShowMsgBox("", "q", 4, "", false, &closed), 7);
    EXPECT_FALSE(closed);
}

// A question asked without a title (the save question) is not a window without a name.
TEST(ShowMsgBox, AMessageWithoutTitleCarriesTheProgramsName) {
    AppEnv env("untitled");
    env.Open();
    Seen seen;
    Answer({"btnNo"}, &seen);
    EXPECT_EQ(ShowMsgBox("", LanguageText("SaveDesign").Text, 4), 7);
    EXPECT_EQ(seen.caption, "Pellavine Design Studio");
    Answer({"btnOk"}, &seen);
    ShowMsgBox("Error", "Message", 0);
    EXPECT_EQ(seen.caption, "Error");
}

TEST(ShowMsgBox, TypedFirstLettersAnswerInEveryStyle) {
    AppEnv env("letters");
    env.Open();
    for (int style : {0, 4}) {
        headless::OnModal([](FormWindow& form) { headless::TypeText(form, "y"); });
        EXPECT_EQ(ShowMsgBox("", "?", style), 6);
        headless::OnModal([](FormWindow& form) { headless::TypeText(form, "N"); });
        EXPECT_EQ(ShowMsgBox("", "?", style), 7);
    }
}

TEST(ShowMsgBox, RememberedQuestionsAndTheTickRule) {
    AppEnv env("remember");
    env.Open();
    Seen seen;
    // A key of 3 characters or fewer and any style but 4 are ignored: no check box.
    Answer({"btnYes"}, &seen);
    EXPECT_EQ(ShowMsgBox("", "q", 4, "Msg"), 6);
    EXPECT_FALSE(seen.hadCheckBox);
    Answer({"btnYes"}, &seen);
    EXPECT_EQ(ShowMsgBox("", "q", 3, "MsgDelLayer"), 6);
    EXPECT_FALSE(seen.hadCheckBox);
    // With the apply-to-all box the key is ignored and the box carries "UseForAll".
    Answer({"btnYes"}, &seen);
    ShowMsgBox("", "q", 3, "MsgDelLayer", true);
    EXPECT_EQ(seen.checkBoxCaption, "Use for all");

    // Ticked with No: the answer is 7 and the question keeps being asked (it would answer Yes).
    Answer({"btnNoMessage", "btnNo"}, &seen);
    EXPECT_EQ(ShowMsgBox("", "q", 4, "MsgDelLayer"), 7);
    EXPECT_EQ(seen.checkBoxCaption, "Do not ask again");
    EXPECT_TRUE(GConfig()->MsgDelLayer());
    // Ticked with Yes: silenced, later calls answer 6 without a window.
    Answer({"btnNoMessage", "btnYes"});
    EXPECT_EQ(ShowMsgBox("", "q", 4, "MsgDelLayer"), 6);
    EXPECT_FALSE(GConfig()->MsgDelLayer());
    EXPECT_EQ(ShowMsgBox("", "q", 4, "MsgDelLayer"), 6);
    EXPECT_EQ(headless::PendingModalActions(), 0);
    // The save question is silenced by No and then answers No.
    Answer({"btnNoMessage", "btnNo"});
    EXPECT_EQ(ShowMsgBox("", "q", 4, "MsgSaveDesign"), 7);
    EXPECT_FALSE(GConfig()->MsgSaveDesign());
    EXPECT_EQ(ShowMsgBox("", "q", 4, "MsgSaveDesign"), 7);
    // A ticked box on a question closed without an answer silences nothing.
    Answer({"btnNoMessage", ""});
    bool closed = false;
    EXPECT_EQ(ShowMsgBox("", "q", 4, "MsgDelIcons", false, &closed), 7);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(GConfig()->MsgDelIcons());
    // The flag is stored.
    cConfig reread(Cnn(), cConfig::Environment{env.dir, [] { return 1080; }});
    EXPECT_FALSE(reread.MsgDelLayer());
    // A name cConfig does not know is an error for the caller's trap.
    EXPECT_THROW(ShowMsgBox("", "q", 4, "MsgNoSuchFlag"), VbError);
}

TEST(ShowError, ShowsSourceNumberAndDescriptionUnderError) {
    AppEnv env("error");
    env.Open();
    Seen seen;
    Answer({"btnOk"}, &seen);
    ShowError("cwRename:btnSave_Click", -5, "Bad thing");
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "cwRename:btnSave_Click\r\nErr#: -5 Bad thing");
    Answer({"btnOk"}, &seen);
    ShowError("X:Y", 0, "");
    EXPECT_EQ(seen.text, "X:Y\r\nErr#: 0 ");
    // Style 0 asks for 300 x 130 units at zoom 1.25, plus the caption bar.
    EXPECT_DOUBLE_EQ(seen.width, 375);
    EXPECT_DOUBLE_EQ(seen.height, (130 + 30) * 1.25);
}

// The box stands centred on the screen at the user zoom, framed; a message longer than the 50 units
// above the buttons makes it taller: its first line is not cut at the top and no line runs beside or
// under Ok.
TEST(ShowError, ALongReportMakesTheBoxTallerAndTheBoxIsCentredOnTheScreen) {
    AppEnv env("longerror");
    env.Open();
    ASSERT_DOUBLE_EQ(UserZoom(), 1.25);
    std::string words;
    for (int i = 0; i < 40; ++i) words += "reason" + std::to_string(i) + " ";
    for (const std::string& description : {std::string("Bad thing"), words}) {
        SCOPED_TRACE(description.size());
        double left = 0, top = 0, width = 0, height = 0;
        int topRows = 0, besideOk = 0, textRows = 0;
        bool framed = false;
        headless::OnModal([&](FormWindow& form) {
            left = form.Left(), top = form.Top(), width = form.Width(), height = form.Height();
            auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
            ASSERT_TRUE(body);
            double bx, by, bw, bh, ox, oy, ow, oh;
            body->Widget().AbsolutePixelRect(bx, by, bw, bh);
            body->Widgets().Item("btnOk")->Widget().AbsolutePixelRect(ox, oy, ow, oh);
            auto shot = headless::Capture(form);
            PixelView2D<uint32_t> v;
            ASSERT_TRUE(shot && shot->BindPixels2D(v));
            auto light = [&](int x, int y) { return ((v(x, y) >> 16) & 255) > 150; };
            for (int y = int(by); y < int(oy + oh); ++y) {
                int row = 0;
                for (int x = int(bx); x < int(bx + bw); ++x) {
                    if (!light(x, y)) continue;
                    if (y >= int(oy) - 2 && (x < ox - 2 || x > ox + ow + 2)) ++besideOk;
                    ++row;
                }
                if (y < int(by) + 2) topRows += row;
                textRows += row > 0 && y < int(oy);
            }
            // Below Ok: the box's edge is a frame of its own, not its face.
            const int y = int(oy + oh) + 10;
            framed = (v(int(bx), y) & 0xFFFFFF) != (v(int(bx) + 8, y) & 0xFFFFFF);
            shot->ReleasePixels2D(v);
            headless::Click(form, "ToolWindows/btnOk");
        });
        ShowError("cwGradient:btnSave_Click", 5, description);
        EXPECT_NEAR(left + width / 2, 1920 / 2, 1); // whole pixels
        EXPECT_NEAR(top + height / 2, 1080 / 2, 1);
        EXPECT_DOUBLE_EQ(width, 375);
        if (description == words) EXPECT_GT(height, (130 + 30) * 1.25);
        else EXPECT_DOUBLE_EQ(height, (130 + 30) * 1.25);
        EXPECT_GT(textRows, 10) << "the message is shown";
        EXPECT_EQ(topRows, 0) << "the first line is cut at the top";
        EXPECT_EQ(besideOk, 0) << "the message runs beside or under Ok";
        EXPECT_TRUE(framed);
    }
}

// A message of hundreds of lines: the box stays on the screen with its Ok button, and the message keeps
// its first lines (the subject) and its last ones (what to do) around an ellipsis.
TEST(ShowMsgBox, AMessageTallerThanTheScreenKeepsItsEndsAndTheBoxFits) {
    AppEnv env("tallmessage");
    env.Open();
    std::string message = "/home/user/Pellavine/Database/Pellavine.db\nThe file is damaged:";
    for (int i = 0; i < 200; ++i) message += "\nTree 4 page " + std::to_string(1000 + i) + " cell 0: 2nd reference to page";
    message += "\n\nClose the program and copy a backup over the file.";
    for (const int style : {0, 4}) {
        SCOPED_TRACE(style);
        double top = -1, height = 0, okBottom = 0;
        std::string shown;
        headless::OnModal([&](FormWindow& form) {
            top = form.Top(), height = form.Height();
            auto body = std::dynamic_pointer_cast<cwMsgBox>(form.Widgets().Item("ToolWindows"));
            ASSERT_TRUE(body);
            shown = std::dynamic_pointer_cast<cwLabel>(body->Widgets().Item("lblCaption"))->Caption();
            double x, y, w, h;
            body->Widgets().Item(style == 0 ? "btnOk" : "btnNo")->Widget().AbsolutePixelRect(x, y, w, h);
            okBottom = form.Top() + y + h;
            headless::Click(form, style == 0 ? "ToolWindows/btnOk" : "ToolWindows/btnNo");
        });
        ShowMsgBox("Damaged database", message, style);
        EXPECT_GE(top, 0);
        EXPECT_LE(top + height, 1080);
        EXPECT_LE(okBottom, 1080);
        EXPECT_GT(height, 800) << "the screen's height is used";
        EXPECT_EQ(shown.rfind("/home/user/Pellavine/Database/Pellavine.db\nThe file is damaged:\nTree 4 page 1000", 0), 0u)
            << shown.substr(0, 200);
        EXPECT_TRUE(shown.ends_with("\n\nClose the program and copy a backup over the file.")) << shown;
        EXPECT_NE(shown.find("\n\xE2\x80\xA6\n"), std::string::npos);
        EXPECT_LT(shown.size(), message.size());
    }
}

TEST(ShowError, MissingTextsDoNotMakeTheReportRecurse) {
    AppEnv env("recurse");
    env.Open();
    rsTexts().reset();
    int boxes = 0;
    for (int i = 0; i < 3; ++i)
        headless::OnModal([&boxes](FormWindow& form) {
            ++boxes;
            headless::CloseWindow(form);
        });
    // The missing texts are reported once; building that report's box reports nothing more.
    EXPECT_EQ(LanguageText("Yes").Text, "");
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(headless::PendingModalActions(), 2);
    while (headless::PendingModalActions() > 0) ShowMsgBox("", "drain", 0);
}

TEST(LanguageText, RowsOfTheConfiguredLanguageOnly) {
    AppEnv env("texts");
    env.Open();
    ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (1, 'OnlyGerman', 'Nur', 'x')");
    ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, 'NullTip', 'Text', NULL)");
    env.LoadTexts();
    EXPECT_EQ(LanguageText("Icons").Text, "Icons");
    EXPECT_EQ(LanguageText("Icons").ToolTip, "Icon selection");
    EXPECT_EQ(LanguageText("Design").ToolTip, "");
    EXPECT_EQ(LanguageText("OnlyGerman").Text, "");
    EXPECT_EQ(LanguageText("NoSuchKey").ToolTip, "");
    // A NULL field is reported and reads as empty.
    Seen seen;
    Answer({"btnOk"}, &seen);
    cLanguage t = LanguageText("NullTip");
    EXPECT_EQ(t.Text, "Text");
    EXPECT_EQ(t.ToolTip, "");
    EXPECT_NE(seen.text.find("modFunction:LanguageText\r\nErr#: 94"), std::string::npos);
}

TEST(ToolDialog, SizeAtZoomAndReturnOnlyWhenTheBodyHidesIt) {
    AppEnv env("tooldialog");
    env.Open();
    ASSERT_DOUBLE_EQ(UserZoom(), 1.25);
    auto body = std::make_shared<cwLabel>();
    cfToolDialog& frame = ToolDialog();
    bool wasOpen = false;
    double innerW = 0, innerH = 0;
    headless::OnModal([&](FormWindow& form) {
        wasOpen = frame.Form.get() == &form;
        EXPECT_DOUBLE_EQ(form.Width(), 375);
        EXPECT_DOUBLE_EQ(form.Height(), 150);
        EXPECT_EQ(form.Caption(), "Caption");
        innerW = body->Widget().Width();
        innerH = body->Widget().Height();
        headless::AdvanceClock(500); // nothing closes the dialog by itself
        EXPECT_TRUE(form.Visible());
        body->Widget().Root()->Form()->Hide();
    });
    frame.ShowWidget(body, "Caption", 10, 20, 300, 90, 0);
    EXPECT_TRUE(wasOpen);
    EXPECT_NEAR(innerW * 1.25, 375, 1.0);
    EXPECT_NEAR(innerH, 90, 0.5); // the 30-unit caption bar lies outside the body
    EXPECT_EQ(frame.Form, nullptr);
    EXPECT_EQ(headless::PendingModalActions(), 0);
}

TEST(ToolDialog, NestedCallsGiveTheOuterWindowBack) {
    AppEnv env("nested");
    env.Open();
    cfToolDialog& frame = ToolDialog();
    auto outer = std::make_shared<cwLabel>();
    auto inner = std::make_shared<cwLabel>();
    std::shared_ptr<FormWindow> outerForm;
    headless::OnModal([&](FormWindow& form) {
        outerForm = frame.Form;
        headless::OnModal([&](FormWindow& f2) { f2.Hide(); });
        frame.ShowWidget(inner, "inner", 0, 0, 100, 50);
        EXPECT_EQ(frame.Form, outerForm);
        form.Unload();
    });
    frame.ShowWidget(outer, "outer", 0, 0, 100, 50);
    EXPECT_EQ(frame.Form, nullptr);
    ASSERT_TRUE(outerForm);
    EXPECT_FALSE(outerForm->Loaded());
}
