// The data source model: typed accessors, clearing, JSON assignment and the enumeration of
// children, and the object, element, pointer and attribute sources built on a parent's value.
#include <algorithm>
#include <string>
#include <vector>

#include "InterpreterTestSupport.h"
#include "CVConversions.h"
#include "LegacyHandles.h"
#include "VDataSource_element.h"
#include "VDataSource_value.h"
#include "VDataSource_variable.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"

namespace interpreter_test {
namespace {

using nuxo::VRefPtr;
using nuxo::VString;

class DataSourceModelTest : public MethodTest {
protected:
    VRefPtr<VDataSource> Variable(const std::string& name, uint32_t options = kDataSourceAdapt) {
        return VRefPtr<VDataSource>::Adopt(new VDataSource_variable(fContext, 1, Name(name).data(), options));
    }
    // Stores the value (handed over) into a process variable.
    void Set(const std::string& name, champvar& value) {
        ASSERT_EQ(Variable(name, 0)->SetValue(value, kDataSourceGive), 0);
        value.kind = typkind_undefined;
    }
    void SetLongArray(const std::string& name, std::vector<int32_t> items, int16_t current) {
        champvar array;
        ASSERT_EQ(NewLongArray(&array, int32_t(items.size())), 0);
        for (size_t i = 0; i < items.size(); ++i) {
            champvar item;
            item.kind = typkind_longint;
            item.flags = 0;
            item.u.longint = items[i];
            ASSERT_EQ(SetArrayCVElem(&array, int32_t(i + 1), -1, &item, 0), 0);
        }
        SetArrayCurrentIndex(&array, current);
        Set(name, array);
    }
    // A collection of the numbers (or, for -1, false) in a process variable; the collection.
    nuxo::VJSONArray* SetCollection(const std::string& name, std::vector<double> items) {
        auto* collection = new nuxo::VJSONArray();
        for (double item : items) {
            nuxo::VJSONValue value(item);
            if (item < 0) value.SetBool(false);
            collection->Push(value);
        }
        champvar value;
        value.kind = typkind_collection;
        value.flags = 0;
        value.u.collection = collection;
        Set(name, value);
        return collection;
    }
    nuxo::VJSONObject* SetObject(const std::string& name) {
        auto* object = new nuxo::VJSONObject();
        champvar value;
        value.kind = typkind_object;
        value.flags = 0;
        value.u.object = object;
        Set(name, value);
        return object;
    }
};

TEST_F(DataSourceModelTest, TypedAccessorsConvertAsTheOptionsSay) {
    champvar flag;
    flag.kind = typkind_bool;
    flag.flags = 0;
    flag.u.boolean = 1;
    VDataSource_value plain(0, &flag, false), numbers(kDataSourceBoolNumbers, &flag, false);
    int32_t n = 5;
    EXPECT_EQ(plain.GetLong(&n), kDataSourceKindMismatch);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(numbers.GetLong(&n), 0);
    EXPECT_EQ(n, 1);

    champvar big;
    big.kind = typkind_long8;
    big.flags = 0;
    big.u.long8 = 0x100000005LL;
    VDataSource_value wide(0, &big, false);
    EXPECT_EQ(wide.GetLong(&n), 0);
    EXPECT_EQ(n, 5);
    int16_t word = 0;
    EXPECT_EQ(wide.GetWord(&word), 0);
    EXPECT_EQ(word, 5);

    // Mac strings: up to 255 bytes a fixed string of width 255, longer a legacy text.
    champvar any;
    any.kind = typkind_undefined;
    any.flags = 0;
    VDataSource_value text(0, &any, true);
    const std::string bytes(256, 'x');
    ASSERT_EQ(text.SetMacString(bytes.data(), 255), 0);
    int16_t kind = 0, width = 0;
    text.GetValueKind(&kind, &width);
    EXPECT_EQ(kind, typkind_string);
    EXPECT_EQ(width, 255);
    ASSERT_EQ(text.SetMacString(bytes.data(), 256), 0);
    text.GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_legacyText);
    DisposeCV(&any);
    ASSERT_EQ(Variable("u")->SetMacString(bytes.data(), 256), 0);
    int32_t length = 0;
    EXPECT_EQ(Variable("u")->GetStringLength(&length, true), 0);
    EXPECT_EQ(length, 256);

    // No bytes: an empty blob without handle.
    auto blob = Variable("b");
    ASSERT_EQ(blob->SetBlobData("x", 0), 0);
    champvar value = Get("b");
    EXPECT_EQ(value.kind, typkind_blob);
    const Handle handle = value.u.blob.handle;  // a packed field, read by value
    EXPECT_EQ(handle, nullptr);
    DisposeCV(&value);
    size_t size = 9;
    EXPECT_EQ(blob->GetBlobSize(&size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(blob->SetBlobSize(3, true, 'z'), 0);
    nuxo::VMemoryBuffer<> buffer;
    EXPECT_EQ(blob->GetBlob(buffer), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize()), "zzz");

    // Base-library values go both ways.
    const nuxo::VValueSingle* read = nullptr;
    ASSERT_EQ(Variable("u")->GetVValue(&read), 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Variable("w")->SetVValue(read, kDataSourceGive), 0);
    VString copied;
    EXPECT_EQ(Variable("w")->GetString(copied), 0);
    EXPECT_EQ(copied.GetLength(), 256);
}

TEST_F(DataSourceModelTest, JSONAssignmentKeepsOrChoosesTheKind) {
    auto number = Variable("n");
    ASSERT_EQ(number->SetLong(1), 0);
    nuxo::VJSONValue seven(7.0);
    EXPECT_EQ(number->SetJSONValue(seven, typkind_variant), 0);
    int16_t kind = 0;
    number->GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_longint);
    int32_t n = 0;
    EXPECT_EQ(number->GetLong(&n), 0);
    EXPECT_EQ(n, 7);

    auto fresh = Variable("missing");
    EXPECT_EQ(fresh->SetJSONValue(nuxo::VJSONValue(VString("hi")), typkind_variant), 0);
    fresh->GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_text);

    // A fixed text target refuses a real.
    champvar text;
    VStringToCV(VString("abc"), &text);
    VDataSource_value fixed(0, &text, false);
    EXPECT_EQ(fixed.SetJSONValue(seven, typkind_real), kDataSourceKindMismatch);
    DisposeCV(&text);
}

TEST_F(DataSourceModelTest, ClearKeepsTheKind) {
    SetLongArray("a", {4, 5}, 1);
    EXPECT_EQ(Variable("a")->Clear(), 0);
    champvar value = Get("a");
    EXPECT_EQ(value.kind, typkind_arrayLongint);
    EXPECT_EQ(GetArraySize(&value), 0);
    DisposeCV(&value);

    champvar grid;
    ASSERT_EQ(New2DArray(&grid, typkind_arrayReal, 0), 0);
    VDataSource_value empty(0, &grid, false);
    EXPECT_EQ(empty.Clear(), 0);
    EXPECT_EQ(grid.kind, typkind_array2D);
    DisposeCV(&grid);

    champvar any;
    any.kind = typkind_longint;
    any.flags = 0;
    any.u.longint = 3;
    VDataSource_parameter* parameter = nullptr;
    champvar* params[2] = {nullptr, &any};
    calcblock block(fContext, nullptr, 1, params);
    parameter = new VDataSource_parameter(&block, 1, 0);
    EXPECT_EQ(parameter->Clear(), 0);  // not declared: a variant
    EXPECT_EQ(any.kind, typkind_undefined);
    parameter->Release();
}

TEST_F(DataSourceModelTest, ElementsOfArraysFollowTheCurrentIndex) {
    SetLongArray("a", {10, 20, 30}, 2);
    auto parent = Variable("a");
    VRefPtr<VDataSource> current =
        VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithSpecialIndex(parent.Get(), VDataSource_element::kCurrentIndex, 4));
    VRefPtr<VDataSource> element =
        VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithSpecialIndex(parent.Get(), VDataSource_element::kCurrentElement, 4));
    int32_t n = 0;
    EXPECT_EQ(current->GetLong(&n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(element->GetLong(&n), 0);
    EXPECT_EQ(n, 20);
    const uint32_t stamp = parent->GetStamp();
    EXPECT_EQ(current->SetLong(3), 0);
    EXPECT_NE(parent->GetStamp(), stamp);
    champvar value = Get("a");
    EXPECT_EQ(GetArrayCurrentIndex(&value), 3);
    DisposeCV(&value);
    EXPECT_EQ(element->GetLong(&n), 0);
    EXPECT_EQ(n, 30);
    EXPECT_EQ(element->SetLong(33), 0);
    EXPECT_EQ(current->SetBool(true), kDataSourceKindMismatch);

    VRefPtr<VDataSource> first = VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(parent.Get(), 1, false, 4));
    EXPECT_EQ(first->SetLong(11), 0);
    value = Get("a");
    EXPECT_EQ(GetLongFromArray(&value, 1), 11);
    EXPECT_EQ(GetLongFromArray(&value, 3), 33);
    DisposeCV(&value);
    VRefPtr<VDataSource> outside = VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(parent.Get(), 4, false, 4));
    EXPECT_EQ(outside->GetLong(&n), kDataSourceBadIndex);
    VRefPtr<VDataSource> member = VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(parent.Get(), 1, true, 4));
    EXPECT_EQ(member->SetLong(1), kDataSourceKindMismatch);

    // The pointer to an element, and the formula that names it.
    VRefPtr<VZqPointer> pointer = VRefPtr<VZqPointer>::Adopt(first->RetainSourcePointer());
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->GetIndex1(), 1);
}

TEST_F(DataSourceModelTest, MembersOfCollectionsAndObjects) {
    nuxo::VJSONArray* collection = SetCollection("c", {-1, 5, 6});
    auto parent = Variable("c");
    VRefPtr<VDataSource> third = VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(parent.Get(), 3, true, 4));
    int32_t n = 0;
    EXPECT_EQ(third->GetLong(&n), kDataSourceBadIndex);
    VRefPtr<VDataSource> item =
        VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(parent.Get(), 0, true, 4 | kDataSourceBoolNumbers));
    EXPECT_EQ(item->SetLong(1), 0);
    EXPECT_TRUE(collection->GetAt(0).IsBool());
    EXPECT_TRUE(collection->GetAt(0).GetBool());
    EXPECT_EQ(item->SetLong(2), 0);
    EXPECT_TRUE(collection->GetAt(0).IsNumber());
    EXPECT_EQ(collection->GetAt(0).GetNumber(), 2);
    const uint32_t stamp = item->GetStamp();
    EXPECT_EQ(item->SetLong(4), 0);
    EXPECT_NE(item->GetStamp(), stamp);
    VRefPtr<VDataSource> notMember = VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(parent.Get(), 0, false, 4));
    EXPECT_EQ(notMember->SetLong(1), kDataSourceKindMismatch);

    nuxo::VJSONObject* object = SetObject("o");
    object->SetProperty(VString("a"), nuxo::VJSONValue(1.0));
    object->SetProperty(VString("b"), nuxo::VJSONValue(VString("bee")));
    auto holder = Variable("o");
    champvar key;
    VStringToCV(VString("b"), &key);
    VDataSource_const_value keySource(0, &key);
    VRefPtr<VDataSource> byName =
        VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndexSource(holder.Get(), &keySource, true, 4));
    VString text;
    EXPECT_EQ(byName->GetString(text), 0);
    EXPECT_TRUE(text.EqualToStringRaw(VString("bee")));
    EXPECT_EQ(byName->SetString(VString("bumble")), 0);
    VString stored;
    object->GetProperty(VString("b")).GetString(stored);
    EXPECT_TRUE(stored.EqualToStringRaw(VString("bumble")));
    DisposeCV(&key);
    // A position reads but never writes.
    VRefPtr<VDataSource> byPosition = VRefPtr<VDataSource>::Adopt(VDataSource_element::CreateWithIndex(holder.Get(), 0, true, 4));
    EXPECT_EQ(byPosition->SetLong(9), 0);
    EXPECT_EQ(object->GetPropertyCount(), 2u);
    EXPECT_EQ(object->GetProperty(VString("a")).GetNumber(), 1);
}

TEST_F(DataSourceModelTest, PointerSourcesKeepTheirTargetUntilRecompute) {
    ASSERT_EQ(Variable("x")->SetLong(1), 0);
    ASSERT_EQ(Variable("y")->SetLong(2), 0);
    auto holder = Variable("p");
    VRefPtr<VZqPointer> toX = VRefPtr<VZqPointer>::Adopt(VZqPointer::CreateVariablePointerWithStackFrame(1, Name("x").data(), -1, -1, 0));
    VRefPtr<VZqPointer> toY = VRefPtr<VZqPointer>::Adopt(VZqPointer::CreateVariablePointerWithStackFrame(1, Name("y").data(), -1, -1, 0));
    ASSERT_EQ(holder->SetPointer(toX.Get()), 0);
    VDataSource_pointer target(holder.Get(), 4);
    int32_t n = 0;
    EXPECT_EQ(target.GetLong(&n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(holder->SetPointer(toY.Get()), 0);
    EXPECT_EQ(target.GetLong(&n), 0);
    EXPECT_EQ(n, 1);
    target.Recompute(0);
    EXPECT_EQ(target.GetLong(&n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(target.SetLong(5), 0);
    EXPECT_EQ(Variable("y")->GetLong(&n), 0);
    EXPECT_EQ(n, 5);

    // A pointer to nothing behaves as the null source.
    auto empty = Variable("q");
    ASSERT_EQ(empty->SetLong(0), 0);
    VDataSource_pointer nothing(empty.Get(), 4);
    champvar value;
    EXPECT_EQ(nothing.GetValue(&value), kDataSourceNoValue);
    EXPECT_EQ(nothing.SetLong(1), kDataSourceReadOnly);
    EXPECT_EQ(nothing.GetStamp(), 0u);
}

TEST_F(DataSourceModelTest, ObjectSourcesTakeOnlyObjects) {
    auto* object = new nuxo::VJSONObject();
    VDataSource_object source(object, 4);
    object->Release();
    int16_t kind = 0;
    source.GetValueKind(&kind);
    EXPECT_EQ(kind, typkind_object);
    EXPECT_EQ(source.SetLong(1), kDataSourceKindMismatch);
    auto* other = new nuxo::VJSONObject();
    EXPECT_EQ(source.SetJSONObject(other), 0);
    nuxo::VJSONObject* held = nullptr;
    EXPECT_EQ(source.RetainJSONObject(&held), 0);
    EXPECT_EQ(held, other);
    held->Release();
    other->Release();
}

TEST_F(DataSourceModelTest, AttributesOfObjectsAndCollections) {
    nuxo::VJSONArray* collection = SetCollection("c", {1, 2, 3});
    auto parent = Variable("c");
    VDataSource_ds length(parent.Get(), VString("length"), 4);
    int32_t n = 0;
    EXPECT_EQ(length.GetLong(&n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(length.GetStamp(), 3u);
    collection->Push(nuxo::VJSONValue(4.0));
    EXPECT_EQ(length.GetLong(&n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(length.GetStamp(), 4u);
    EXPECT_EQ(length.SetLong(9), kDataSourceKindMismatch);
    EXPECT_EQ(collection->GetCount(), 4u);

    // Over a null object: nothing to read; a store makes the object.
    champvar none;
    none.kind = typkind_object;
    none.flags = 0;
    none.u.object = nullptr;
    Set("o", none);
    auto holder = Variable("o");
    VDataSource_ds a(holder.Get(), VString("a"), 4);
    EXPECT_EQ(a.GetLong(&n), kDataSourceNoValue);
    EXPECT_EQ(a.SetLong(5), 0);
    nuxo::VJSONObject* made = nullptr;
    ASSERT_EQ(holder->RetainJSONObject(&made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetProperty(VString("a")).GetNumber(), 5);
    made->Release();

    // Undefined stores nothing; over a null object the variable still gets a new, empty object.
    champvar undefined;
    undefined.kind = typkind_undefined;
    undefined.flags = 0;
    EXPECT_EQ(a.SetValue(undefined, 0), 0);
    EXPECT_EQ(a.GetLong(&n), 0);
    EXPECT_EQ(n, 5);
    none.kind = typkind_object;
    none.u.object = nullptr;
    Set("o2", none);
    auto holder2 = Variable("o2");
    VDataSource_ds b(holder2.Get(), VString("b"), 4);
    EXPECT_EQ(b.SetValue(undefined, 0), 0);
    ASSERT_EQ(holder2->RetainJSONObject(&made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPropertyCount(), 0u);
    made->Release();

    // Booleans stay booleans with option 8; option 0x100 touches the parent.
    nuxo::VJSONObject* object = SetObject("f");
    nuxo::VJSONValue no;
    no.SetBool(false);
    object->SetProperty(VString("on"), no);
    auto flags = Variable("f");
    VDataSource_ds on(flags.Get(), VString("on"), 4 | kDataSourceBoolNumbers | kDataSourceTouchParent);
    const uint32_t stamp = flags->GetStamp();
    EXPECT_EQ(on.SetLong(1), 0);
    EXPECT_TRUE(object->GetProperty(VString("on")).IsBool());
    EXPECT_NE(flags->GetStamp(), stamp);
    EXPECT_EQ(on.SetLong(2), 0);
    EXPECT_TRUE(object->GetProperty(VString("on")).IsNumber());

    // Over something that holds no object: the parent's kind error.
    ASSERT_EQ(Variable("l")->SetLong(1), 0);
    auto number = Variable("l");
    VDataSource_ds wrong(number.Get(), VString("a"), 4);
    EXPECT_EQ(wrong.GetLong(&n), kDataSourceKindMismatch);
    EXPECT_EQ(wrong.SetLong(1), kDataSourceKindMismatch);
}

TEST_F(DataSourceModelTest, ChildrenOfEachKind) {
    std::vector<VRefPtr<VDataSource>> children;
    SetLongArray("a", {1, 2, 3}, 1);
    Variable("a")->CreateChildrenDataSources(100, true, children);
    EXPECT_EQ(children.size(), 5u);
    children.clear();
    Variable("a")->CreateChildrenDataSources(1, false, children);
    EXPECT_EQ(children.size(), 2u);  // elements 0 and 1

    children.clear();
    SetCollection("c", {7, 8, 9});
    Variable("c")->CreateChildrenDataSources(100, true, children);
    ASSERT_EQ(children.size(), 4u);
    auto* length = dynamic_cast<VDataSource_ds*>(children[0].Get());
    ASSERT_NE(length, nullptr);
    EXPECT_TRUE(length->GetName().EqualToStringRaw(VString("length")));
    int32_t n = 0;
    EXPECT_EQ(children[3]->GetLong(&n), 0);
    EXPECT_EQ(n, 9);

    children.clear();
    ASSERT_EQ(Variable("b")->SetBlobData("", 0), 0);
    Variable("b")->CreateChildrenDataSources(100, true, children);
    EXPECT_TRUE(children.empty());
    ASSERT_EQ(Variable("b")->SetBlobData("xyz", 3), 0);
    Variable("b")->CreateChildrenDataSources(100, true, children);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[2]->GetLong(&n), 0);
    EXPECT_EQ(n, 'z');

    children.clear();
    nuxo::VJSONObject* object = SetObject("o");
    object->SetProperty(VString("zeta"), nuxo::VJSONValue(1.0));
    object->SetProperty(VString("alpha"), nuxo::VJSONValue(2.0));
    Variable("o")->CreateChildrenDataSources(100, false, children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(dynamic_cast<VDataSource_ds*>(children[0].Get())->GetName().EqualToStringRaw(VString("alpha")));

    children.clear();
    VRefPtr<VZqPointer> toA = VRefPtr<VZqPointer>::Adopt(VZqPointer::CreateVariablePointerWithStackFrame(1, Name("a").data(), -1, -1, 0));
    ASSERT_EQ(Variable("p")->SetPointer(toA.Get()), 0);
    VRefPtr<VDataSource> pointer = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(fContext, 1, Name("p").data(), 4));
    pointer->CreateChildrenDataSources(100, false, children);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(dynamic_cast<VDataSource_variable*>(children[0].Get()), nullptr);
}

TEST_F(DataSourceModelTest, TheNullSource) {
    VDataSource_null none;
    champvar value;
    EXPECT_EQ(none.GetValue(&value), kDataSourceNoValue);
    EXPECT_EQ(value.kind, typkind_undefined);
    EXPECT_EQ(none.SetLong(1), kDataSourceReadOnly);
    EXPECT_EQ(none.GetStamp(), 0u);
    EXPECT_EQ(none.GetOptions(), uint32_t(kDataSourceAdapt));
}

}  // namespace
}  // namespace interpreter_test

namespace interpreter_test {
namespace {

TEST_F(DataSourceModelTest, ContextParametersFailCleanlyWithoutTheirFrame) {
    VDataSource_contextParameter gone(fContext, 12345, 1, 4);
    champvar value;
    EXPECT_EQ(gone.GetValue(&value), kDataSourceNoValue);
    EXPECT_EQ(value.kind, typkind_undefined);
    EXPECT_EQ(gone.SetLong(1), kDataSourceNoValue);
    EXPECT_FALSE(gone.CanChangeKind());
    calcrec** formula = gone.CreateFormula();
    EXPECT_NE(formula, nullptr);
    DisposeFormula(formula);
}

}  // namespace
}  // namespace interpreter_test
