#pragma once

#include "ui/TuImageButton.h"

// Which of the operator's pages a URL button leads to; the main window learns the home, pay and
// contact pages from the skin's URL buttons.
enum class TuURLKind
{
    ukCustom = 0,
    ukHomePage = 1,
    ukPayPage = 2,
    ukContactPage = 3,
};

// An image button that opens its address through the controller.
class TuURLButton : public TuImageButton
{
    Q_OBJECT

public:
    explicit TuURLButton(QWidget* parent = nullptr) : TuImageButton(parent) {}

    const char* SkinClassName() const override { return "TuURLButton"; }

    const QString& URL() const { return url_; }
    void SetURL(const QString& url) { url_ = url; }
    TuURLKind URLKind() const { return urlKind_; }
    void SetURLKind(TuURLKind kind) { urlKind_ = kind; }

protected:
    bool SetOwnProperty(std::string_view name, const ComponentValue& value) override;
    void Click() override;

private:
    QString url_;
    TuURLKind urlKind_ = TuURLKind::ukCustom;
};
