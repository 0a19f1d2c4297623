// The device's personal information store: the contacts, through the
// store's application object (CoCreateInstance of CLSID_Application for
// IID_IPOutlookApp). Only the contacts folder is kept here. Items are
// numbered from 1; every text property gives a new BSTR (an empty one for
// an empty field) that the caller frees.
#pragma once

#include <objbase.h>
#include <oleauto.h>

enum OlDefaultFolders {
  olFolderContacts = 10,
};

struct IFolder;
struct IPOutlookItemCollection;

struct IPOutlookApp : IDispatch {
  // The store is opened for this application; every call below needs it.
  virtual HRESULT Logon(LONG hWnd) = 0;
  virtual HRESULT Logoff() = 0;
  // E_INVALIDARG for folders other than olFolderContacts.
  virtual HRESULT GetDefaultFolder(int olFolder, IFolder** ppIFolder) = 0;

 protected:
  ~IPOutlookApp() = default;
};

struct IFolder : IDispatch {
  // The folder's items as they are now.
  virtual HRESULT get_Items(IPOutlookItemCollection** ppolItems) = 0;

 protected:
  ~IFolder() = default;
};

struct IPOutlookItemCollection : IDispatch {
  virtual HRESULT get_Count(int* pnCount) = 0;
  // The item at a position 1 ... count (E_INVALIDARG outside); ask it for
  // IID_IContact.
  virtual HRESULT Item(int iIndex, IDispatch** ppolItem) = 0;

 protected:
  ~IPOutlookItemCollection() = default;
};

struct IContact : IDispatch {
  virtual HRESULT get_FirstName(BSTR* pbstr) = 0;
  virtual HRESULT get_MiddleName(BSTR* pbstr) = 0;
  virtual HRESULT get_LastName(BSTR* pbstr) = 0;
  // The ten telephone numbers, in the order the store keeps them.
  virtual HRESULT get_MobileTelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_HomeTelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_Home2TelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_BusinessTelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_Business2TelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_CarTelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_RadioTelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_PagerNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_AssistantTelephoneNumber(BSTR* pbstr) = 0;
  virtual HRESULT get_CompanyTelephoneNumber(BSTR* pbstr) = 0;

 protected:
  ~IContact() = default;
};

inline constexpr CLSID CLSID_Application = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
inline constexpr IID IID_IPOutlookApp = {
    0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
inline constexpr IID IID_IFolder = {0xcec3a70d, 0xa7f1, 0x42ab, {0x85, 0x51, 0xaf, 0xbe, 0xed, 0x43, 0xaf, 0x19}};
inline constexpr IID IID_IPOutlookItemCollection = {
    0x8844608d, 0x50db, 0x440e, {0x9e, 0x02, 0x4f, 0x72, 0xfa, 0xe3, 0x0e, 0x02}};
inline constexpr IID IID_IContact = {0xd1bb957a, 0xf6da, 0x4b2f, {0xbd, 0x80, 0x14, 0xdc, 0xcd, 0xb5, 0x9b, 0x85}};
