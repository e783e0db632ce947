#pragma once

#include "ScriptTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"
#include "script/KqConnection.h"

namespace velqtest {

// Scripts over native connections with the program's vendor operations; the
// connection is the script's global "c".
class ScriptConnectionTest : public NativeVendorTest
{
protected:
    static TScriptOutcome RunOn(TKqExConnection &Connection, const QString &sSource)
    {
        KqScript::TKqScriptRunner runner;
        runner.ImportObject(QStringLiteral("c"), [&Connection] {
            return KqScript::MakeJObject<KqScript::TKqConnection>(&Connection);
        });
        return RunScript(runner, sSource);
    }

    // Parameters of every kind, a walk over the rows, counts of changed rows,
    // a rolled back and a committed transaction, a row written through a
    // result set, and the table's key and columns: on the table named by the
    // global T, which the script creates.
    static QString RoundTripScript(const QString &sTable)
    {
        return QStringLiteral("var T = '%1';\n").arg(sTable) + QStringLiteral(R"JS(
            c.execute('create table ' + T + ' (id integer primary key, name varchar(20), born date, score float)');
            function P(name, type, value, isNull) { return { name: name, type: type, value: value, isNull: isNull }; }
            var insert = 'insert into ' + T + ' values (:id, :name, :born, :score)';
            println(c.execute(insert, [P('id', 3, 1), P('name', 1, 'ann'), P('born', 9, new Date(2020, 0, 2)), P('score', 6, 1.5)]));
            println(c.execute(insert, [P('id', 3, '2'), P('name', 1, 'bob'), P('born', 9, 'no date', true), P('score', 6, 0, true)]));
            var rs = c.executeQuery('select id, name, born, score from ' + T + ' where id >= :low order by id', [P('low', 3, 1)]);
            for (; !rs.eof(); rs.next()) {
                var born = rs.getFieldValue('born');
                println(rs.getFieldValue(0), ' ', rs.getFieldValue('name'), ' ',
                    rs.isNull('born') ? 'null' : born.getFullYear() + '-' + (born.getMonth() + 1) + '-' + born.getDate(),
                    ' ', rs.isNull(3), ' ', rs.getFieldValue(3));
            }
            println(c.execute('update ' + T + ' set score = 2'));
            c.beginTransaction(); c.execute('delete from ' + T); c.rollbackTransaction();
            c.beginTransaction(); c.execute('insert into ' + T + " (id, name) values (3, 'cy')"); c.commitTransaction();
            println(c.executeQuery('select count(*) from ' + T).getFieldValue(0));
            var ed = c.executeQuery('select * from ' + T + ' where id = 3');
            ed.edit(); ed.setFieldValue('name', 'zed'); ed.setNull('score'); ed.post();
            var back = c.executeQuery('select name, score from ' + T + ' where id = 3');
            println(back.getFieldValue(0), ' ', back.isNull(1));
            println(c.getTablePrimaryKey(T), ' ', c.getTableColumnList(T).map(function (x) { return x.columnName; }).join(','));
        )JS");
    }

    static QString RoundTripOutput()
    {
        return QStringLiteral("1\n1\n1 ann 2020-1-2 false 1.5\n2 bob null true 0\n2\n3\nzed true\nid id,name,born,score\n");
    }
};

} // namespace velqtest
