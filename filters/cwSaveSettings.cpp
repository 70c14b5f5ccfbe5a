/*
 * Fills the shared save dialog with the presets of one kind from table Templates and saves the
 * settings text and thumbnail its owner set. The owner sets the kind, text and thumbnail before
 * the base class's Save reaches Write, which passes them on as they are. Written then keeps the
 * saved texts and tells the owner.
 */
#include "filters/cwSaveSettings.h"

#include "data/modDB.h"
#include "filters/FilterWidgets.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwTextBox.h"

namespace pv {

cwSaveSettings::cwSaveSettings(std::shared_ptr<ColourHost> host) : cwSavePresetDialog(std::move(host)) {}

cwSaveSettings::~cwSaveSettings() = default;

void cwSaveSettings::Init() {
    ClearStatus();
}

// Queries again at each call, even for the same kind, so setting it also refreshes the drop-down.
void cwSaveSettings::TemplateTypesID(int32_t value) {
    templateTypesID_ = value;
    BindPresets(TemplateRows(MainConnection(*host_), value));
}

void cwSaveSettings::Caption(const std::string& value) {
    caption_ = value;
    lblTemplate_->Caption(value);
}

// Only this kind counts: the same name under another TemplateTypes_ID raises no question.
bool cwSaveSettings::NameExists(const std::string& trimmedName) {
    return MainConnection(*host_)
               .Query("Select ID From Templates Where TemplateTypes_ID = ? And Name = ? COLLATE NOCASE",
                      {Variant(templateTypesID_), Variant(trimmedName)})
               ->RecordCount() > 0;
}

int32_t cwSaveSettings::Write(const std::string& trimmedName, const std::string& description) {
    try {
        return modDB::WriteSettings(templateTypesID_, trimmedName, description, settings_, thumb_);
    } catch (const VbError&) {
        return 0; // a failed write is shown in the status line and keeps the dialog open
    }
}

void cwSaveSettings::Written(int32_t ID, const std::string& typedName, const std::string& description) {
    KeepSaved(typedName, description);
    Saved.Raise(ID, typedName, description);
}

} // namespace pv
