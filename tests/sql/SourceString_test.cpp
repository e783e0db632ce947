/*
 * Tests turning selected SQL into source code that builds the same text in several languages. Each
 * form is run in two modes: one joins the lines with a blank, the other keeps the line breaks in
 * the form's own notation. Expected lines are written bare in a table, and a helper adds the
 * indentation and line ends that the output shares. Short selections then cover the cases with one
 * or two lines.
 */
#include "sql/SourceString.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using F = TSourceStringForm;

// Every output line starts with a tab and ends in CR LF.
std::string Source(const std::vector<const char *> &lines)
{
    std::string s;
    for (const char *line : lines)
        s += std::string("\t") + line + "\r\n";
    return s;
}

TEST(SourceStringTest, SevenFormsWithAndWithoutBreaks)
{
    // A quoted name with a backslash, a literal, an empty middle line, and
    // blanks and empty lines at the end that produce nothing.
    const QString sql = QStringLiteral("select \"a\\b\", 'x'  \r\n\r\nfrom t \n\r\n \t");
    struct TCase
    {
        F form;
        // True ends each piece with one blank in place of the line break; false writes the break
        // itself, such as \n, vbCrLf, #13#10 or an AppendLine call.
        bool blanks;
        std::vector<const char *> lines;
    };
    // Blanks at the end of an SQL line are cut before the separator is added, so the two after 'x'
    // become one. Java doubles the backslash and escapes the double quote, Basic doubles the
    // double quote, and Pascal doubles the single quote. Thus 'x' at the end of a Pascal line
    // gives ''x''' : two doubled quotes and the closing one. The concatenated Java and Pascal
    // forms put a semicolon after the last piece only, whereas the Java, C# and Delphi call forms
    // end each line with one.
    const TCase cases[] = {
        { F::Java, true, { R"("select \"a\\b\", 'x' ")", R"(+ " ")", R"(+ "from t ";)" } },
        { F::Java, false, { R"("select \"a\\b\", 'x'\n")", R"(+ "\n")", R"(+ "from t\n";)" } },
        { F::VisualBasic, true, { R"(sql = "select ""a\b"", 'x' ")", R"(sql = sql & " ")", R"(sql = sql & "from t ")" } },
        { F::VisualBasic, false,
            { R"(sql = "select ""a\b"", 'x'" & vbCrLf)", R"(sql = sql & "" & vbCrLf)", R"(sql = sql & "from t" & vbCrLf)" } },
        { F::Pascal, true, { R"('select "a\b", ''x'' ')", R"(+ ' ')", R"(+ 'from t ';)" } },
        { F::Pascal, false, { R"('select "a\b", ''x'''#13#10)", R"(+ ''#13#10)", R"(+ 'from t'#13#10;)" } },
        { F::JavaBuilder, true, { R"(sb.append("select \"a\\b\", 'x' ");)", R"(sb.append(" ");)", R"(sb.append("from t ");)" } },
        { F::JavaBuilder, false,
            { R"(sb.append("select \"a\\b\", 'x'\n");)", R"(sb.append("\n");)", R"(sb.append("from t\n");)" } },
        { F::CSharpBuilder, true, { R"(sb.Append("select \"a\\b\", 'x' ");)", R"(sb.Append(" ");)", R"(sb.Append("from t ");)" } },
        { F::CSharpBuilder, false,
            { R"(sb.AppendLine("select \"a\\b\", 'x'");)", R"(sb.AppendLine("");)", R"(sb.AppendLine("from t");)" } },
        { F::VBNetBuilder, true, { R"(sb.Append("select ""a\b"", 'x' "))", R"(sb.Append(" "))", R"(sb.Append("from t "))" } },
        { F::VBNetBuilder, false,
            { R"(sb.AppendLine("select ""a\b"", 'x'"))", R"(sb.AppendLine(""))", R"(sb.AppendLine("from t"))" } },
        { F::DelphiStrings, true, { R"(ss.Add('select "a\b", ''x'' ');)", R"(ss.Add(' ');)", R"(ss.Add('from t ');)" } },
        { F::DelphiStrings, false,
            { R"(ss.Add('select "a\b", ''x'''#13#10);)", R"(ss.Add(''#13#10);)", R"(ss.Add('from t'#13#10);)" } },
    };
    for (const TCase &c : cases) {
        // Names the form by its enum number and the mode, since one table row is otherwise hard to
        // tell from another in a failure message.
        SCOPED_TRACE(testing::Message() << int(c.form) << (c.blanks ? " blanks" : " breaks"));
        EXPECT_EQ(CreateSourceString(sql, c.form, c.blanks).toStdString(), Source(c.lines));
    }
}

TEST(SourceStringTest, ShortSelections)
{
    // Two lines are the smallest case with a joined piece: the first has no plus sign and the last
    // carries the semicolon.
    EXPECT_EQ(CreateSourceString(QStringLiteral("select *\r\nfrom t"), F::Java, true).toStdString(),
        "\t\"select * \"\r\n\t+ \"from t \";\r\n");
    // One line both starts the string and ends the statement; indentation stays.
    EXPECT_EQ(CreateSourceString(QStringLiteral("  select 1\r"), F::Java, false).toStdString(),
        "\t\"  select 1\\n\";\r\n");
    // A lone CR separates lines just as CR LF does, so this gives two pieces.
    EXPECT_EQ(CreateSourceString(QStringLiteral("a\rb"), F::Pascal, true).toStdString(), "\t'a '\r\n\t+ 'b ';\r\n");
}

} // namespace
