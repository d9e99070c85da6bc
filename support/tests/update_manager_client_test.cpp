// The update manager's queue list as its callers read it: only a first
// string element of a one-dimensional array of VARIANTs names an item.
#include "support/update_manager_client.h"

#include <gtest/gtest.h>

#include <string>

namespace vd {
namespace {

struct ListRow {
    const char* what;
    VARTYPE type;
    UINT dims;
    LONG count;
    LONG lowerBound;
    bool firstIsText;
    bool found;
};

const ListRow kListRows[] = {
    {"two items", VT_VARIANT, 1, 2, 0, true, true},
    {"counted from 1", VT_VARIANT, 1, 1, 1, true, true},
    {"empty list", VT_VARIANT, 1, 0, 0, true, false},
    {"first is a number", VT_VARIANT, 1, 1, 0, false, false},
    {"strings, not variants", VT_BSTR, 1, 1, 0, true, false},
    {"two dimensions", VT_VARIANT, 2, 1, 0, true, false},
};

SAFEARRAY* MakeList(const ListRow& row) {
    SAFEARRAYBOUND bounds[2] = {{ULONG(row.count), row.lowerBound}, {1, 0}};
    SAFEARRAY* items = SafeArrayCreate(row.type, row.dims, bounds);
    if (!items || !row.count || row.type != VT_VARIANT || row.dims != 1) return items;
    VARIANT first;
    VariantInit(&first);
    if (row.firstIsText) {
        V_VT(&first) = VT_BSTR;
        V_BSTR(&first) = SysAllocString(L"item-1");
    } else {
        V_VT(&first) = VT_I4;
        V_I4(&first) = 1;
    }
    LONG index = row.lowerBound;
    SafeArrayPutElement(items, &index, &first);
    VariantClear(&first);
    return items;
}

TEST(UpdateManagerQueueList, OnlyAFirstStringElementIsAnItem) {
    EXPECT_EQ(FirstQueuedItem(nullptr), nullptr);
    for (const ListRow& row : kListRows) {
        SCOPED_TRACE(row.what);
        SAFEARRAY* items = MakeList(row);
        ASSERT_NE(items, nullptr);
        Bstr item(FirstQueuedItem(items));
        SafeArrayDestroy(items);
        EXPECT_EQ(item.get() != nullptr, row.found);
        if (item) {
            EXPECT_STREQ(item.get(), L"item-1");
        }
    }
}

// A manager whose queue list is whatever the test hands it.
class ListingManager : public IVdUpdateManager {
public:
    HRESULT answer = S_OK;
    SAFEARRAY* list = nullptr;
    ~ListingManager() {
        if (list) SafeArrayDestroy(list);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueueBackgroundDownload(BSTR, BSTR, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetQueuedItems(SAFEARRAY** items) override {
        *items = nullptr;
        if (FAILED(answer)) return answer;
        return list ? SafeArrayCopy(list, items) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetItemState(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ProcessItem(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetQueueLength(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InstallItem(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetItemName(BSTR, BSTR*) override { return E_NOTIMPL; }
};

TEST(UpdateManagerQueueList, TheListMustArriveAsAnArrayOfVariants) {
    struct Row { const char* what; const ListRow* content; HRESULT answer; HRESULT expected; };
    const Row rows[] = {
        {"array of variants", &kListRows[0], S_OK, S_OK},
        {"empty queue", &kListRows[2], S_OK, S_FALSE},
        {"array of strings", &kListRows[4], S_OK, S_FALSE},
        {"no array at all", nullptr, S_OK, S_FALSE},
        {"the call fails", nullptr, RPC_E_DISCONNECTED, RPC_E_DISCONNECTED},
    };
    EXPECT_EQ(GetFirstQueuedItem(nullptr, nullptr), E_POINTER);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ListingManager manager;
        manager.answer = row.answer;
        if (row.content) manager.list = MakeList(*row.content);
        Bstr item(SysAllocString(L"left over"));
        EXPECT_EQ(GetFirstQueuedItem(&manager, &item), row.expected);
        EXPECT_EQ(item.get() != nullptr, row.expected == S_OK);
        if (item) {
            EXPECT_STREQ(item.get(), L"item-1");
        }
    }
}

}  // namespace
}  // namespace vd
