/*
 * Fills the shared save dialog with colour presets from table ColorFilter and saves the design's
 * current layer as one. The base class runs the save and calls back here: NameExists if the typed
 * name differs from the given one, then Write, then Written. Init loads the drop-down, which is
 * unbound until then.
 */
#include "filters/cwSaveColorSettings.h"

#include "data/modDB.h"
#include "filters/FilterWidgets.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwSaveColorSettings::cwSaveColorSettings(cDesign& design, std::shared_ptr<ColourHost> host)
    : cwSavePresetDialog(std::move(host)), design_(design) {
    lblTemplate_->Caption(WidgetLanguageText("ColorPresets").Text);
}

cwSaveColorSettings::~cwSaveColorSettings() = default;

void cwSaveColorSettings::Init() {
    ClearStatus();
    BindPresets(MainConnection(*host_).Query("Select * From ColorFilter Order By Name"));
}

bool cwSaveColorSettings::NameExists(const std::string& trimmedName) {
    return MainConnection(*host_)
               .Query("Select ID From ColorFilter Where Name = ? COLLATE NOCASE", {Variant(trimmedName)})
               ->RecordCount() > 0;
}

// The layer is fetched at each save. Without one, the raised error leaves Save before Written, so
// the dialog stays open and Saved is not raised.
int32_t cwSaveColorSettings::Write(const std::string& trimmedName, const std::string& description) {
    auto layer = design_.CurrentLayer();
    if (!layer) Raise(vberr::ObjectNotSet, "There is no current layer");
    return modDB::WriteColorSettings(trimmedName, description, layers_, *layer);
}

void cwSaveColorSettings::Written(int32_t ID, const std::string& typedName, const std::string& description) {
    // Runs before the event, so a Saved handler that reads Name() gets the new name, trimmed.
    KeepSaved(Trim(typedName), description);
    Saved.Raise(ID);
}

} // namespace pv
