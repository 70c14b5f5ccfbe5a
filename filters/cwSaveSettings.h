#pragma once
// Saves a settings text as a named preset of one kind (table Templates, TemplateTypes_ID) with a
// description and a thumbnail. It does not read the text; its owner hands in the text, the kind, the
// thumbnail and the name last used.
#include <cstdint>
#include <memory>
#include <string>

#include "filters/cwSavePresetDialog.h"
#include "platform/core/Variant.h"

namespace pv {

class cwSaveSettings : public cwSavePresetDialog {
  public:
    explicit cwSaveSettings(std::shared_ptr<ColourHost> host);
    ~cwSaveSettings() override;
    std::string TypeName() const override { return "cwSaveSettings"; }

    // Empties the status line.
    void Init();
    // PNG bytes saved as Thumbnail.
    const Bytes& Thumb() const { return thumb_; }
    void Thumb(const Bytes& value) { thumb_ = value; }
    // The kind of preset; the let fills the drop-down with the presets of that kind.
    int32_t TemplateTypesID() const { return templateTypesID_; }
    void TemplateTypesID(int32_t value);
    const std::string& Settings() const { return settings_; }
    void Settings(const std::string& value) { settings_ = value; }
    // The caption of the label in front of the drop-down.
    const std::string& Caption() const { return caption_; }
    void Caption(const std::string& value);
    // The lets also fill the boxes; after a save: the texts of the boxes.
    const std::string& TemplateName() const { return GivenName(); }
    void TemplateName(const std::string& value) { GivenName(value); }
    const std::string& TemplateDescription() const { return GivenDescription(); }
    void TemplateDescription(const std::string& value) { GivenDescription(value); }

    Event<int32_t, const std::string&, const std::string&> Saved; // ID, Name, Description

  protected:
    bool NameExists(const std::string& trimmedName) override;
    int32_t Write(const std::string& trimmedName, const std::string& description) override;
    void Written(int32_t ID, const std::string& typedName, const std::string& description) override;

  private:
    Bytes thumb_;
    int32_t templateTypesID_ = 0;
    std::string settings_, caption_;
};

} // namespace pv
