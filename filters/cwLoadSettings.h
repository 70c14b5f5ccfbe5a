#pragma once
// Lists the presets of one kind (table Templates) as thumbnails, hands the chosen preset's settings
// text back to its owner (Load or a double click) and deletes presets after a question.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filters/FilterWidgets.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cRecordset;
class cwButton;
class cwVListNew;

class cwLoadSettings : public cwBodyWidget {
  public:
    // Layout in widget units; the owner shows the dialog 320 x 260.
    struct Layout {
        static constexpr double Width = 320, Height = 260;
        static constexpr double ListLeft = 10, ListTop = 10, ListWidth = 300, ListHeight = 190;
        static constexpr int Cell = 34;
        static constexpr double ThumbInset = 5;
        static constexpr double ButtonTop = 210, ButtonWidth = 70, ButtonHeight = 30;
        static constexpr double LoadLeft = 40, CloseLeft = 120, DeleteLeft = 210;
    };

    explicit cwLoadSettings(std::shared_ptr<ColourHost> host);
    ~cwLoadSettings() override;
    std::string TypeName() const override { return "cwLoadSettings"; }

    // Name and Description of the preset last loaded.
    const std::string& Name() const { return name_; }
    void Name(const std::string& value) { name_ = value; }
    const std::string& Description() const { return description_; }
    void Description(const std::string& value) { description_ = value; }
    // The kind of preset; the let reads its presets and sets the number of cells.
    int32_t TemplateTypesID() const { return templateTypesID_; }
    void TemplateTypesID(int32_t value);

    Event<const std::string&> SettingsChanged; // Settings; Name and Description are already set
    Event<> TemplateDeleted;

    // The actions behind the controls (the handlers trap and call these).
    void Load();
    void Delete();
    void CellChosen();

    cwVListNew& Templates() const { return *vlstTemplates_; }
    cwButton& LoadButton() const { return *btnLoad_; }
    cwButton& DeleteButton() const { return *btnDelete_; }

    void W_GotFocus() override;
    // The dialog paints no background of its own.
    void W_Paint(DrawingContext&, double, double, double, double, DispatchObject*) override {}

  private:
    std::shared_ptr<ColourHost> host_;
    int32_t templateTypesID_ = 0;
    std::string name_, description_;
    std::shared_ptr<cRecordset> rows_;
    std::shared_ptr<cwVListNew> vlstTemplates_;
    std::shared_ptr<cwButton> btnLoad_, btnClose_, btnDelete_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
