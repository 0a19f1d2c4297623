/*
 * Gets hold of an equalizer filter for the lifetime of one command and binds a settings object to
 * it. The playback's filter is preferred, and the codec registry makes one otherwise. With
 * neither, both pointers stay null and the methods do nothing.
 */
#include "app/window/EqualizerAccess.h"

#include "app/transport/TransportController.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/engine/AudioEngine.h"
#include "audio/filters/EqFilter.h"
#include "audio/filters/EqualizerDialog.h"
#include "audio/filters/EqualizerSettings.h"
#include "foundation/Dialog.h"

EqualizerAccess::EqualizerAccess(TransportController* controller, AudioEngine* engine, const WCHAR* keyPath) {
  m_filter = controller->GetEqFilter();
  if (!m_filter) {
    CodecRegistry* registry = engine->GetCodecRegistry();
    if (registry) {
      if (!registry->CreateFilter(&m_filter, kEqFilterName))
        m_filter = nullptr;
      registry->Release();
    }
  }
  if (m_filter)
    m_settings = reinterpret_cast<EqualizerSettings*>(
        m_filter->Control(kEqCreateSettings, reinterpret_cast<UINT_PTR>(keyPath), 0));
  if (m_settings)
    m_settings->SetDialogMaker(&EqualizerDialog::Create);
}

EqualizerAccess::~EqualizerAccess() {
  // The settings were made by the filter and bound to it, so they go while the filter still
  // exists.
  if (m_settings)
    m_settings->Delete();
  if (m_filter)
    m_filter->Release();
}

int EqualizerAccess::Toggle() {
  if (!m_settings)
    return -1;
  // The new state is applied in the same call, so a running playback's filter follows at once.
  const bool on = !m_settings->IsEnabled();
  m_settings->SetEnabled(on);
  m_settings->Apply();
  return on ? 1 : 0;
}

void EqualizerAccess::RunDialog(HWND parent) {
  Dialog* dialog = nullptr;
  if (!m_settings || !m_settings->CreateDialog(parent, &dialog) || !dialog)
    return;
  dialog->DoModal();
  delete dialog;
}
