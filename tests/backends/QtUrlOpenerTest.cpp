// The Qt URL opener hands the address to the desktop's handler for web addresses.
#include "backends/QtUrlOpener.h"

#include "tests/front/app/TestApplication.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace {

// Stands in for the desktop's web browser.
class Browser : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

TEST(QtUrlOpener, HandsTheAddressToTheHandlerForWebAddresses)
{
    testApplication();
    Browser browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    platform::QtUrlOpener().open(nullptr, QStringLiteral("http://tessolin.example/info.html"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("http://tessolin.example/info.html")));
}

#include "QtUrlOpenerTest.moc"
