// The Send File(s) dialog (4107): lists the devices that a discovery thread
// finds, infrared or Bluetooth, and hands out the one the user picks.
//
// The discovery thread only posts kAddDeviceMessage with a new connection
// (which the dialog then owns), kDiscoveryEndedMessage after its last round
// or, when its transport cannot search at all, kDiscoveryFailedMessage,
// reads the stop event and tests the window;
// the dialog signals the event and waits for the thread before its window
// goes, then deletes whatever the thread posted that was not taken.
#pragma once

#include "foundation/Dialog.h"

class ObexConnection;

constexpr UINT kAddDeviceMessage = 0x485;
// The first search of the transport failed: the dialog says why and ends.
constexpr UINT kDiscoveryFailedMessage = 0x486;
// The search has ended: the "Searching..." row goes, or says that nothing
// was found.
constexpr UINT kDiscoveryEndedMessage = 0x487;

class SendDialog : public Dialog {
 public:
  SendDialog(HWND parent, BOOL bluetooth);
  ~SendDialog() override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void Layout() override;

  // The chosen connection, handed to the caller (null when none).
  ObexConnection* TakeChoice();

 private:
  static DWORD WINAPI DiscoveryThread(LPVOID dialog);
  void Discover();
  BOOL InfraredRound();
  BOOL BluetoothRound();
  // Hands a found device to the dialog, or deletes it when the dialog no
  // longer takes it.
  void Post(ObexConnection* connection);
  BOOL Stopping() const;

  void AddDevice(ObexConnection* connection);
  void ExplainFailedDiscovery();
  void EndSearch();
  LRESULT FindSearchRow() const;
  void Send();
  void StopDiscovery();
  void DeleteListed();

  HWND m_list = nullptr;
  HANDLE m_thread = nullptr;
  ObexConnection* m_choice = nullptr;
  HANDLE m_stopEvent;
  BOOL m_bluetooth;
};
