/*
 * Default answers for a browser item: empty name and path, kind 0, no container, no group item,
 * and load and refresh that do nothing. Equality goes through relation, which here knows only
 * identity.
 */
#include "views/browser_item.h"

FX_ABSTRACT_CLASS_RECORD(FXQBrowserItem, FXObject, nullptr, 0)

FXQBrowserItem::~FXQBrowserItem() = default;

FXWString FXQBrowserItem::getName() const { return FXWString(); }

FXWString FXQBrowserItem::getPath() const { return FXWString(); }

uint32_t FXQBrowserItem::getKind() const { return 0; }

// Compares addresses, not content: a clone of an item gets RELATION_NONE here, and equals then
// answers false.
uint32_t FXQBrowserItem::relation(const FXQBrowserItem* other) const {
    return other == this ? RELATION_SAME : RELATION_NONE;
}

bool FXQBrowserItem::equals(const FXQBrowserItem* other) const { return relation(other) == RELATION_SAME; }

FXQBrowserItem* FXQBrowserItem::clone() const { return new FXQBrowserItem(*this); }

bool FXQBrowserItem::isContainer() const { return false; }

bool FXQBrowserItem::isSeparator() const { return false; }

bool FXQBrowserItem::isVolumeRoot() const { return true; }

void FXQBrowserItem::load() {}

void FXQBrowserItem::refresh() {}

const FXQBrowserItem* FXQBrowserItem::getGroupItem() const { return nullptr; }
