/*
 * Builds a skin file into a list of frames by walking its parse tree. Build loads the document,
 * BuildList reads the skin's info and makes one frame per frame node, and BuildElements recurses
 * through the nodes, creating each element through the registry. Ownership moves upward step by
 * step: an element to its frame, a frame to its list, a list to the builder. A failure therefore
 * deletes only the outermost object not yet handed over, and what it holds goes with it.
 */
#include "skin/SkinBuilder.h"

#include "foundation/ErrorStack.h"
#include "skin/SkinAttributes.h"
#include "skin/SkinContext.h"
#include "skin/SkinDocument.h"
#include "skin/SkinElement.h"
#include "skin/SkinElementRegistry.h"
#include "skin/SkinFrame.h"
#include "skin/SkinFrameList.h"
#include "skin/SkinImageCache.h"
#include "skin/SkinInfo.h"
#include "skin/SkinInfoReader.h"
#include "skin/SkinSetManager.h"
#include "skin/SkinText.h"

#include <new>

namespace {

const char kInfoTag[] = "info";
const char kFrameTag[] = "frame";
const DWORD kFirstFrameStyle = WS_CHILD | WS_VISIBLE;
// Without WS_VISIBLE, further frames start hidden.
const DWORD kFurtherFrameStyle = WS_POPUP;
const UINT kFirstFrameId = 110;

// The array passes the address of its slot, not the stored pointer, hence the extra indirection.
void DestroyList(void* element) { delete *static_cast<SkinFrameList**>(element); }

// The first element named name in the previous skin's frames, in order.
SkinElement* FindPrevious(SkinFrameList* previous, const char* name) {
  // Elements without a name match nothing, so they take over no earlier state.
  if (!previous || !name || !*name)
    return nullptr;
  for (int i = 0; i < previous->Count(); ++i) {
    SkinContainer* frame = nullptr;
    if (previous->Get(i, &frame)) {
      if (SkinElement* element = frame->FindByName(name))
        return element;
    }
  }
  return nullptr;
}

// A skin made for a larger screen cannot be shown whole.
// Frames need a size to be made; a skin for a larger screen than this one
// builds all the same (its frames run past the screen's edges).
bool HasFrameSize(const SkinInfo& info) {
  if (info.width > 0 && info.height > 0)
    return true;
  TheErrorStack->PushText(__FILE__, __LINE__, u"The frames of the skin %s have no size (%dx%d)", info.path,
                          info.width, info.height);
  return false;
}

}  // namespace

SkinBuilder::SkinBuilder(SkinContext* context)
    : SkinComponent(context), m_lists(&DestroyList), m_defaultListener(nullptr) {}

SkinBuilder::~SkinBuilder() { m_lists.Clear(); }

SkinFrameList* SkinBuilder::Build(const WCHAR* path, HWND parent, SkinListener* listener, SkinFrameList* previous) {
  // BuildList follows this chain to the info reader without checking it again.
  if (!path || !parent || !context || !context->setManager || !context->setManager->InfoReader())
    return nullptr;
  // Set before building starts, since BuildElements gives this listener to top-level elements.
  m_defaultListener = listener;
  SkinDocument* document = new (std::nothrow) SkinDocument;
  if (!document)
    return nullptr;
  SkinFrameList* list = document->Load(path) ? BuildList(document, path, parent, previous) : nullptr;
  document->Release();
  // A list the builder cannot record is destroyed at once, so each list returned is one the
  // destructor will find.
  if (list && !m_lists.AppendKeeping(list)) {
    delete list;
    list = nullptr;
  }
  return list;
}

SkinFrameList* SkinBuilder::BuildList(SkinDocument* document, const WCHAR* path, HWND parent,
                                      SkinFrameList* previous) {
  SkinInfo* info = nullptr;
  if (!context->setManager->InfoReader()->Read(document, &info))
    return nullptr;
  // Stored before the size check and the frames, whose error messages print it.
  wcsncpy(info->path, path, MAX_PATH - 1);
  SkinFrameList* list = new (std::nothrow) SkinFrameList(info);
  if (!list) {
    // No list holds info yet, so it is released by hand; the later failure paths delete only the
    // list.
    info->Release();
    return nullptr;
  }
  if (!HasFrameSize(*info)) {
    delete list;
    return nullptr;
  }
  // Pictures that do not load leave their elements undrawn; the reasons
  // stay on the error stack, but the skin builds.
  bool built = true;
  // The root comes first, then each frame node. Only the first frame gets the parent window,
  // because the list is empty just then: a root with two frame nodes gives one child window and
  // two pop-ups.
  for (SkinNode* node = document->GetRoot(); built && node; node = document->FindNode(kFrameTag, node))
    built = BuildFrame(document, node, list, list->Count() == 0 ? parent : nullptr, previous);
  if (!built) {
    delete list;
    return nullptr;
  }
  return list;
}

bool SkinBuilder::BuildFrame(SkinDocument* document, SkinNode* node, SkinFrameList* list, HWND parent,
                             SkinFrameList* previous) {
  SkinFrame* frame = new (std::nothrow) SkinFrame(context);
  if (!frame)
    return false;
  // Build refuses a null parent, so a null here reliably means a further frame.
  const bool first = parent != nullptr;
  if (!frame->Create(first ? kFirstFrameStyle : kFurtherFrameStyle, list->info->width, list->info->height, parent,
                     first ? kFirstFrameId : 0)) {
    TheErrorStack->PushText(__FILE__, __LINE__, u"Cannot make a %dx%d frame of the skin %s", list->info->width,
                            list->info->height, list->info->path);
    delete frame;
    return false;
  }
  // The frame joins the list only once its elements are complete. Until then it belongs to this
  // method, which deletes it on failure.
  if (!BuildElements(document, node, frame, previous, nullptr) || !list->Add(frame)) {
    delete frame;
    return false;
  }
  return true;
}

bool SkinBuilder::BuildElements(SkinDocument* document, SkinNode* node, SkinFrame* frame, SkinFrameList* previous,
                                SkinElement* parent) {
  SkinElement* element = nullptr;
  const char* tag = node->GetName();
  // A node without a tag, or "info", makes no element, but its children are still visited and
  // attach to the parent passed in.
  if (tag && strcmp(tag, kInfoTag) != 0) {
    SkinElementType* type = nullptr;
    if (!context->registry || !context->registry->Find(tag, &type)) {
      TheErrorStack->PushText(__FILE__, __LINE__, u"Unknown element <%S> in the skin %s", tag, document->Path());
      return false;
    }
    const char* name = FindSkinString(node, "name");
    if (!type->create(document, node, context, frame, parent, FindPrevious(previous, name), &element) || !element) {
      TheErrorStack->PushText(__FILE__, __LINE__, u"The element <%S name=\"%S\"> of the skin %s is wrong", tag,
                              name ? name : "", document->Path());
      return false;
    }
    // Whether AddElement kept the element is read from the count, which stays the same when it did
    // not.
    const int count = frame->ElementCount();
    frame->AddElement(element);
    if (frame->ElementCount() == count)
      return false;  // the frame destroyed the element it could not keep
    // Without a previous skin, a nested element reports to its parent element. With one, no
    // listener is set here; create has already been handed the old element of the same name.
    if (!previous)
      element->SetListener(parent ? static_cast<SkinListener*>(parent) : m_defaultListener);
  }
  for (int i = 0; i < node->GetChildCount(); ++i) {
    SkinNode* child = node->GetChild(i);
    // Nested frame nodes are left to the loop in BuildList, which gives each its own window;
    // descending here would build their elements twice.
    if (child->GetName() && SkinCompareNoCase(child->GetName(), kFrameTag) == 0)
      continue;
    if (!BuildElements(document, child, frame, previous, element ? element : parent))
      return false;
  }
  if (!element)
    return true;
  // Runs after the whole subtree is built, so inner elements are notified before the ones around
  // them.
  element->OnChildrenCreated();
  return true;
}

void SkinBuilder::Release(SkinFrameList* list) {
  if (!list)
    return;
  for (int i = 0; i < m_lists.count; ++i) {
    if (m_lists.items[i] == list) {
      // Closes the gap by hand so that the array no longer holds the list, which the destructor
      // would otherwise destroy a second time. Releasing A from A, B, C leaves B, C and a count of
      // 2.
      for (int j = i + 1; j < m_lists.count; ++j)
        m_lists.items[j - 1] = m_lists.items[j];
      --m_lists.count;
      break;
    }
  }
  delete list;
}
