// The equations decoded in this run, newest first, each once; kept in memory only.
#pragma once

#include <QString>
#include <QStringList>

class RecentEquations {
public:
    static constexpr qsizetype kKept = 10;

    // An equation used again moves to the top; the empty equation is not kept.
    void use(const QString& equation)
    {
        if (equation.isEmpty())
            return;
        m_items.removeAll(equation);
        m_items.prepend(equation);
        if (m_items.size() > kKept)
            m_items.resize(kKept);
    }

    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};
