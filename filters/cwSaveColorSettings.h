#pragma once
// Saves the colour settings of the current layer as a named colour preset (table ColorFilter): its
// filter, colour, replacement lists, gradient, the panel's scope and the opacity setting.
#include <cstdint>
#include <memory>
#include <string>

#include "filters/cwSavePresetDialog.h"

namespace pv {

class ColourHost;
class cDesign;

class cwSaveColorSettings : public cwSavePresetDialog {
  public:
    // Saves the design's current layer.
    cwSaveColorSettings(cDesign& design, std::shared_ptr<ColourHost> host);
    ~cwSaveColorSettings() override;
    std::string TypeName() const override { return "cwSaveColorSettings"; }

    // The scope saved into column Layers (0 the current layer, 1 all layers).
    int32_t Layers() const { return layers_; }
    void Layers(int32_t value) { layers_ = value; }
    // The name and description given; the lets also fill the boxes. After a save: the saved ones.
    const std::string& Name() const { return GivenName(); }
    void Name(const std::string& value) { GivenName(value); }
    const std::string& Description() const { return GivenDescription(); }
    void Description(const std::string& value) { GivenDescription(value); }
    // Empties the status line and loads the presets into the drop-down.
    void Init();

    Event<int32_t> Saved; // ColorFilter_ID

  protected:
    bool NameExists(const std::string& trimmedName) override;
    int32_t Write(const std::string& trimmedName, const std::string& description) override;
    void Written(int32_t ID, const std::string& typedName, const std::string& description) override;

  private:
    cDesign& design_;
    int32_t layers_ = 0;
};

} // namespace pv
