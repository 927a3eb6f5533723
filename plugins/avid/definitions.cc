/*
 * Describes the plug-in and its components to the host by filling in definition objects that the
 * host's own factory makes. Each host call is checked on the spot, so the first failure throws and
 * ends the description there. A definition reaches the caller through Take only after its last
 * call succeeded; until then a T_ComRef owns it and drops it on a throw.
 */
#include "definitions.h"

#include <cwchar>

#include "avid/identifiers.h"
#include "avx_object.h"

namespace avid_ns {
namespace {

template <class Definition>
void MakeDefinition(IUnknown* host, const GUID& cls, const GUID& iid, T_ComRef<Definition>* definition) {
  CreateHostObject(host, cls, iid, definition->outVoid());
}

// The size goes as -1 instead of a byte count, so the terminating zero is the only mark of where
// the text ends.
void SetText(avx2::IDefinition* definition, const GUID& key, const wchar_t* text) {
  CheckHost(CallOutside([&] { return definition->SetAttribute(key, avx2::kTypeWideText, text, -1); }));
}

void SetInt(avx2::IDefinition* definition, const GUID& key, int32_t value) {
  CheckHost(CallOutside([&] { return definition->SetAttribute(key, avx2::kTypeInt32, &value, sizeof(value)); }));
}

// Holds pointers only, so what they point to must outlive the loop in AddParameters. The type
// serves both the parameter and its default value, so defaultSize has to fit that type.
struct ParameterRow {
  const GUID* id;
  const wchar_t* name;
  const GUID* type;
  const void* defaultValue;
  int32_t defaultSize;
};

void AddParameters(IUnknown* host, avx2::IComponentDefinition* effect) {
  static const uint8_t kNoData[1] = {0};
  static const int32_t kFirstDataId = 1;
  static const GUID kNoId = {};
  const ParameterRow rows[] = {
      {&kParamData, L"data", &avx2::kTypeParamBytes, kNoData, sizeof(kNoData)},
      {&kParamDataId, L"DataID", &avx2::kTypeParamInt32, &kFirstDataId, sizeof(kFirstDataId)},
      {&kParamId, L"ID", &avx2::kTypeParamGuid, &kNoId, sizeof(kNoId)},
  };
  // The order matters: a parameter gets its identity and type, then its default, and only then
  // joins the effect. Our own reference to it ends with each pass.
  for (const ParameterRow& row : rows) {
    T_ComRef<avx2::IParameterDefinition> parameter;
    MakeDefinition(host, avx2::kCLSID_ParameterDefinition, avx2::kIID_ParameterDefinition, &parameter);
    CheckHost(CallOutside(
        [&] { return parameter->Initialize(*row.id, row.name, row.name, *row.type, 0, 0, 0, nullptr); }));
    CheckHost(CallOutside([&] {
      return parameter->SetAttribute(avx2::kAttrParamDefault, *row.type, row.defaultValue, row.defaultSize);
    }));
    CheckHost(CallOutside([&] { return effect->AddParameter(parameter.get()); }));
  }
}

// Kind 1 is the transition and gets a second input; any other kind is described as a filter with
// one. `edit` is the row of the component that edits this effect, and its identifier is stored as
// an attribute to tie the two together.
void DefineEffectComponent(IUnknown* host, const ComponentRow& row, const ComponentRow& edit,
                           avx2::IComponentDefinition* effect) {
  const bool transition = row.effectKind == 1;
  const wchar_t* name = transition ? L"Mirelanta Transition" : L"Mirelanta Filter";
  CheckHost(CallOutside(
      [&] { return effect->Initialize(row.component, avx2::kTypeEffectComponent, 2, 0, row.cls, name); }));
  SetText(effect, avx2::kAttrVendor, L"Korval");
  CheckHost(CallOutside([&] { return effect->AddInput(avx2::kInputOne, L"InputOne", 0); }));
  if (transition) CheckHost(CallOutside([&] { return effect->AddInput(avx2::kInputTwo, L"InputTwo", 0); }));
  CheckHost(CallOutside([&] { return effect->AddOutput(avx2::kOutput, L"Output", 0); }));
  for (int32_t layout : {4, 10, 2}) CheckHost(CallOutside([&] { return effect->AddLayout(layout, 1, 0); }));
  CheckHost(CallOutside([&] {
    return effect->SetAttribute(avx2::kAttrEditComponent, avx2::kTypeParamGuid, &edit.component, sizeof(GUID));
  }));
  SetInt(effect, avx2::kAttrFlagOne, 1);
  SetInt(effect, avx2::kAttrFlagTwo, 1);
  AddParameters(host, effect);
}

}  // namespace

// Works in two steps: the host object is asked for its definition factory, then that factory makes
// the object without an aggregating one. The factory reference is dropped on return, while the
// reference in *out is the caller's to release.
void CreateHostObject(IUnknown* host, const GUID& cls, const GUID& iid, void** out) {
  T_ComRef<avx2::IDefinitionFactory> factory;
  CheckHost(static_cast<AvxResult>(
      CallOutside([&] { return host->QueryInterface(avx2::kIID_DefinitionFactory, factory.outVoid()); })));
  CheckHost(CallOutside([&] { return factory->CreateInstance(cls, nullptr, iid, out); }));
}

void DefinePlugin(IUnknown* host, IUnknown** out) {
  T_ComRef<avx2::IPluginDefinition> definition;
  MakeDefinition(host, avx2::kCLSID_PluginDefinition, avx2::kIID_PluginDefinition, &definition);
  CheckHost(CallOutside([&] {
    return definition->Initialize(kPluginId, 2, 0, L"korval-mirelanta.avx", kVendorId, L"Korval Software GmbH", 4, 1);
  }));
  SetText(definition.get(), avx2::kAttrPluginName, L"Mirelanta Effects");
  *out = definition.Take();
}

// The index picks the row directly, so it must lie within kComponents.
void DefineComponent(IUnknown* host, int32_t index, IUnknown** out) {
  const ComponentRow& row = kComponents[index];
  T_ComRef<avx2::IComponentDefinition> definition;
  if (row.effect) {
    MakeDefinition(host, avx2::kCLSID_EffectDefinition, avx2::kIID_EffectDefinition, &definition);
    // Only the transition's index leads to the transition's editor; every other effect row is
    // paired with the filter's.
    const ComponentRow& edit = kComponents[index == kTransitionEffect ? kTransitionEdit : kFilterEdit];
    DefineEffectComponent(host, row, edit, definition.get());
  } else {
    MakeDefinition(host, avx2::kCLSID_EditDefinition, avx2::kIID_EditDefinition, &definition);
    CheckHost(CallOutside([&] {
      return definition->Initialize(row.component, avx2::kTypeEditComponent, 2, 0, row.cls, L"Edit Effect ...");
    }));
  }
  *out = definition.Take();
}

}  // namespace avid_ns
