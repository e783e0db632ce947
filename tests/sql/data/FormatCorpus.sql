-- Order report for the sales team
WITH recent AS (
    SELECT o.order_id, o.customer_id, o.ordered_at, SUM(l.quantity * l.unit_price) AS total
      FROM orders o
      JOIN order_lines l ON l.order_id = o.order_id
     WHERE o.ordered_at >= CURRENT_DATE - INTERVAL '30' DAY
     GROUP BY o.order_id, o.customer_id, o.ordered_at
)
SELECT DISTINCT c.name AS customer, r.total, -- gross
       CASE WHEN r.total >= 10000 THEN 'gold' WHEN r.total >= 1000 THEN 'silver' ELSE 'bronze' END AS tier,
       CASE c.region WHEN 'EU' THEN 1 WHEN 'US' THEN 2 ELSE 0 END region_code,
       RANK() OVER (PARTITION BY c.region ORDER BY r.total DESC) AS rank_in_region
  FROM recent r
  LEFT OUTER JOIN customers c ON c.customer_id = r.customer_id AND c.active = 1
 INNER JOIN regions g USING (region)
 WHERE r.total BETWEEN 100 AND 50000 AND (c.name LIKE 'A%' OR c.name IS NULL)
   AND c.customer_id NOT IN (SELECT customer_id FROM blocked_customers WHERE blocked_at < CURRENT_DATE)
 ORDER BY r.total DESC, c.name
 LIMIT 10, 20;

/* Monthly clean-up.
   Runs after the nightly load. */
DELETE FROM audit_log WHERE logged_at < DATE '2020-01-01' AND kind <> 'keep';
UPDATE accounts SET balance = balance - 100, updated_at = CURRENT_TIMESTAMP WHERE id = :id AND balance >= 100;
INSERT INTO accounts (id, name, balance, note) VALUES (1, N'顧客一', -1, 'it''s new'), (2, n'テスト', +2.5E3, NULL);
SELECT percentile_cont(0.5) WITHIN GROUP (ORDER BY salary) AS median, a IS DISTINCT FROM b AS changed FROM employees GROUP BY dept HAVING COUNT(*) > 1;
SELECT `order`.`id`, [dbo].[Name], "Quoted Name" FROM `order` CROSS JOIN [dbo].[Names] NATURAL JOIN t3 RIGHT JOIN t4 ON t4.k = `order`.k FULL OUTER JOIN t5 ON t5.k = t4.k;
SELECT a FROM t1 UNION ALL SELECT b FROM t2 EXCEPT SELECT c FROM t3 INTERSECT SELECT d FROM t4;
SELECT e.* FROM emp e WHERE e.sal > (SELECT AVG(sal) FROM emp WHERE dept = e.dept) START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr;
SELECT * FROM employees WHERE 1 = 1
/*IF deptId != null*/
   AND dept_id = /*deptId*/10
   /*IF name != null*/ AND name LIKE /*name*/'S%' /*END*/
/*END*/
/*%if minSalary != null */ AND salary >= /*minSalary*/1000 /*%end*/
ORDER BY id;
SELECT x FROM t WHERE a = ? AND b = @p AND c = :name AND d = #{value} AND e = ${raw} AND f = {fn NOW()};
SELECT 'a' || 'b', x <> y, x != y, x !< y, x <= -1, 7 % 3, ~flags, user@host, @@ROWCOUNT, u.v.w FROM dual;
MERGE INTO target t USING source s ON (t.id = s.id) WHEN MATCHED THEN UPDATE SET t.v = s.v WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.v);
CREATE TABLE customer (
    customer_id INTEGER NOT NULL PRIMARY KEY, -- surrogate key
    name VARCHAR(100) NOT NULL,
    region CHAR(2) DEFAULT 'EU' CHECK (region IN ('EU', 'US', 'JP')),
    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX ix_customer_name ON customer (name);
SELECT t.id, (SELECT MAX(v) FROM (SELECT v FROM readings WHERE readings.t_id = t.id AND readings.ok = 1) x) AS peak FROM t;
SELECT a -- first item
     , b /* second */ , c
  FROM t -- the table
 WHERE a = 1 -- one
    OR b = 2;
SELECT 顧客名 AS "名前", 住所 FROM 顧客 WHERE 区分 = N'法人' AND 金額 > 1000;
BEGIN
    UPDATE t SET v = 1 WHERE id = 1;
END;
/
SELECT 1 FROM dual
/
SELECT name FROM sys.tables
GO
EXEC sp_who
GO
