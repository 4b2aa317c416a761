#pragma once

#include <QString>

class TViewLink;

// The operator's web pages: the home page shown in the window's web page controls, the address buttons,
// and addresses the skin asks to open.
class TWebPages
{
public:
    explicit TWebPages(const TViewLink& view) : view_(view) {}

    // The operator's pages, from the window's address buttons.
    void SetHomePage(const QString& address) { homePage_ = address; }
    void SetPayPage(const QString& address) { payPage_ = address; }
    void SetContactPage(const QString& address) { contactPage_ = address; }
    const QString& HomePage() const { return homePage_; }
    const QString& PayPage() const { return payPage_; }
    const QString& ContactPage() const { return contactPage_; }

    // Every web page control silent and on the home page; every address button enabled exactly when it
    // has an address.
    void ShowHomePage();
    // Shows the address in the web page and opens http and https addresses in the system's browser.
    void OpenURL(const QString& address);

private:
    const TViewLink& view_;
    QString homePage_;
    QString payPage_;
    QString contactPage_;
};
