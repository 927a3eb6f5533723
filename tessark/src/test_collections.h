// Test-only classes that the framework asks for but does not provide: the
// node-list collection behind chained enumerators, and in-memory serializer
// pages. The plug-in registers neither.
#ifndef TESSARK_TEST_COLLECTIONS_H_
#define TESSARK_TEST_COLLECTIONS_H_

#include <windows.h>

#include <map>
#include <vector>

#include "tessark/com_ptr.h"
#include "tessark/com_server.h"
#include "tessark/enumerator.h"
#include "tessark/guid.h"
#include "tessark/object.h"
#include "tessark/serialization.h"
#include "tessark/value.h"
#include "tessark/value_set.h"

namespace Korval::Tessark::Testing {

// An ICollection that keeps its elements in the order they were added; its
// enumerator hands out the current element under the asked interface.
class T_TestNodeList final : public TComObject<T_TestNodeList, ICollection> {
 public:
  T_TestNodeList() : TComObject(CLSID_NodeList) {}
  ~T_TestNodeList() override {
    // Gives back the reference Add took on each element. Remove and Clear are not implemented, so
    // an element leaves the list only here.
    for (IUnknown* item : items_) item->Release();
  }

  // Each call builds a new Walk, so two enumerators over one list keep separate positions. The
  // final QueryInterface decides whether riid is supported and fills ppv.
  HRESULT STDMETHODCALLTYPE GetEnumerator(REFIID riid, void** ppv) override {
    auto* walk = new Walk(this);
    if (walk == nullptr) return E_OUTOFMEMORY;
    walk->AddRef();
    TComPtr<IEnumerator> held(walk);
    return walk->QueryInterface(riid, ppv);
  }
  int32_t STDMETHODCALLTYPE GetCount() override { return static_cast<int32_t>(items_.size()); }
  HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsReadOnly() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Add(IUnknown* item) override {
    if (item == nullptr) return E_POINTER;
    item->AddRef();
    items_.push_back(item);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Contains(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IUnknown**, int32_t) override { return E_NOTIMPL; }

 private:
  // Reads the list's live vector instead of a snapshot, so an element added before the walk
  // reaches the end is visited too. The reference taken in the constructor keeps the list alive
  // even if the caller releases it first.
  class Walk final : public TComObject<Walk, IEnumerator> {
   public:
    explicit Walk(T_TestNodeList* list) : TComObject(IEnumerator::kIid), list_(list) { list_->AddRef(); }
    ~Walk() override { list_->Release(); }
    HRESULT STDMETHODCALLTYPE Reset() override {
      index_ = -1;
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext() override {
      const auto size = static_cast<int32_t>(list_->items_.size());
      // With two elements the calls return S_OK, S_OK, S_FALSE and then E_FAIL. The failing call
      // leaves index_ alone, so it cannot run further past the end.
      if (index_ >= size) return E_FAIL;
      ++index_;
      return index_ == size ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrent(REFIID riid, void** ppv) override {
      // There is no current element before the first MoveNext or after the one that returned
      // S_FALSE.
      if (index_ < 0 || index_ >= static_cast<int32_t>(list_->items_.size())) return E_FAIL;
      return list_->items_[static_cast<size_t>(index_)]->QueryInterface(riid, ppv);
    }

   private:
    T_TestNodeList* list_;
    // Ranges from -1, before the first element, through the valid indexes to the list size, past
    // the last.
    int32_t index_ = -1;
  };

  // Holds one reference per entry, so an element added twice is stored and released twice. Add
  // refuses null, which lets the destructor and GetCurrent skip that check.
  std::vector<IUnknown*> items_;
};

// {5D1E2001-7A11-4C0D-9E21-000000002001}: pages are values too, so that a
// value set can hold the sub-page readers under their keys.
constexpr GUID ValueType_TestPage = {0x5D1E2001, 0x7A11, 0x4C0D, {0x9E, 0x21, 0x00, 0x00, 0x00, 0x00, 0x20, 0x01}};

// One page of an in-memory serialized tree, written through
// IValuePageWriter and read back through IValuePageReader. Reading hands out
// copies, so that what was written stays as it was.
class T_TestPage final : public TComObject<T_TestPage, IValuePageWriter, IValuePageReader, IValue> {
 public:
  T_TestPage(const GUID& kind, const GUID& key) : TComObject(IValuePageWriter::kIid), kind_(kind), key_(key) {}
  ~T_TestPage() override {
    for (auto& sub : subPages_) sub.second->Release();
  }

  static TComPtr<T_TestPage> NewRoot() {
    auto* page = new T_TestPage(GUID_NULL, GUID_NULL);
    page->AddRef();
    return TComPtr<T_TestPage>(page);
  }

  HRESULT STDMETHODCALLTYPE GetPageKind(GUID* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageKey(GUID* key) override {
    *key = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetObjectCLSID(GUID* clsid) override {
    if (clsid == nullptr) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObjectCLSID(REFCLSID clsid) override {
    clsid_ = clsid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CommitFinished(int32_t) override {
    ++commits_;
    return S_OK;
  }

  // The writer's pages are made on request; the reader's are copies.
  HRESULT STDMETHODCALLTYPE OpenPage(REFGUID kind, REFGUID key, REFIID riid, void** ppv) override {
    // Counts every request, including those that fail below.
    ++opened_;
    if (kind == SerializePageType_Values) {
      if (riid != IValueSet::kIid) return E_NOINTERFACE;
      // The set is made on the first request and kept, so later writer requests reach the same
      // set. A reader's request on a page without values makes an empty one as well.
      if (!values_) {
        const HRESULT hr = CreateClassObject(CLSID_ValueSet, IValueSet::kIid, values_.OutVoid());
        if (FAILED(hr)) return hr;
      }
      // The reader gets a new set filled from values_, so elements it adds or replaces there do
      // not reach the written page.
      if (reading_) {
        TComPtr<IValueSet> copy;
        HRESULT hr = CreateClassObject(CLSID_ValueSet, IValueSet::kIid, copy.OutVoid());
        if (SUCCEEDED(hr)) hr = CopyElements(values_.Get(), copy.Get(), true);
        if (FAILED(hr)) return hr;
        return copy->QueryInterface(riid, ppv);
      }
      return values_->QueryInterface(riid, ppv);
    }
    if (kind == SerializePageType_SubPage) {
      auto* page = new T_TestPage(kind, key);
      if (page == nullptr) return E_OUTOFMEMORY;
      page->AddRef();
      const auto found = subPages_.find(key);
      // A second request for the same key replaces the earlier page instead of reopening it. The
      // map drops its reference to the old page, and anything written to that page afterwards is
      // no longer reachable from here.
      if (found != subPages_.end()) {
        found->second->Release();
        found->second = page;
      } else {
        subPages_.emplace(key, page);
      }
      return page->QueryInterface(riid, ppv);
    }
    // Collects the direct sub-pages under their keys. Deeper levels are switched to reading only
    // when the dictionary of their own parent is opened.
    if (kind == SerializePageType_SubPageDictionary) {
      TComPtr<IValueSet> pages;
      HRESULT hr = CreateClassObject(CLSID_ValueSet, IValueSet::kIid, pages.OutVoid());
      if (FAILED(hr)) return hr;
      for (auto& sub : subPages_) {
        // Set before the page is handed out, so that its values are already served as copies. No
        // code here sets the flag back.
        sub.second->reading_ = true;
        hr = pages->SetValueGUID(sub.first, static_cast<IValue*>(sub.second));
        if (FAILED(hr)) return hr;
      }
      return pages->QueryInterface(riid, ppv);
    }
    return E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE GetValue(REFGUID, void*, int32_t) override { return 0; }
  HRESULT STDMETHODCALLTYPE SetValue(REFGUID, const void*, int32_t) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE GetType(GUID* type) override {
    *type = ValueType_TestPage;
    return S_OK;
  }

  // Turns the root into its own reader.
  void StartReading() { reading_ = true; }

  // Null until the values page has been opened for the first time.
  IValueSet* Values() const { return values_.Get(); }
  // Returns the map's own pointer without adding a reference. Opening the same key again can
  // destroy that page, so look it up afresh afterwards.
  T_TestPage* SubPage(const GUID& key) const {
    const auto found = subPages_.find(key);
    return found == subPages_.end() ? nullptr : found->second;
  }
  size_t SubPageCount() const { return subPages_.size(); }
  int Commits() const { return commits_; }
  int Opened() const { return opened_; }

 private:
  GUID kind_;
  GUID key_;
  GUID clsid_ = GUID_NULL;
  // Changes only how OpenPage serves values; a request for a sub-page still makes a new, empty
  // one.
  bool reading_ = false;
  int commits_ = 0;
  int opened_ = 0;
  TComPtr<IValueSet> values_;
  // Owns one reference per page, taken in OpenPage and released on replacement or in the
  // destructor.
  std::map<GUID, T_TestPage*, GuidKeyLess> subPages_;
};

}  // namespace Korval::Tessark::Testing

#endif  // TESSARK_TEST_COLLECTIONS_H_
