#pragma once

#include <string>

// One row of a list view, as the collections see it; the view owns its rows.
class IListRow
{
public:
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetImageIndex(int index) = 0;
    virtual void SetStateIndex(int index) = 0;
    virtual void* Data() const = 0;
    virtual void SetData(void* data) = 0;

protected:
    virtual ~IListRow() = default;
};

// The row collection of a list view.
class IListRows
{
public:
    // Batch changes: the view repaints once at the matching EndUpdate.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Appends an empty row; the view owns it.
    virtual IListRow* Add() = 0;

protected:
    virtual ~IListRows() = default;
};
