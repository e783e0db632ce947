-- The sample database of a new workspace: a small company with its
-- departments, employees and projects.

CREATE TABLE department (
    dept_id   INTEGER PRIMARY KEY,
    dept_name TEXT NOT NULL,
    location  TEXT
);

CREATE TABLE employee (
    emp_id    INTEGER PRIMARY KEY,
    emp_name  TEXT NOT NULL,
    kana_name TEXT,
    dept_id   INTEGER NOT NULL REFERENCES department (dept_id),
    hire_date DATE,
    salary    NUMERIC(10, 2)
);

CREATE TABLE project (
    project_id   INTEGER PRIMARY KEY,
    project_name TEXT NOT NULL,
    dept_id      INTEGER NOT NULL REFERENCES department (dept_id),
    leader_id    INTEGER REFERENCES employee (emp_id),
    start_date   DATE,
    budget       NUMERIC(12, 0)
);

CREATE INDEX ix_employee_dept ON employee (dept_id);

CREATE VIEW employee_list AS
SELECT e.emp_id, e.emp_name, e.kana_name, d.dept_name, d.location, e.hire_date, e.salary
  FROM employee e
  JOIN department d ON d.dept_id = e.dept_id;

INSERT INTO department (dept_id, dept_name, location) VALUES (10, '営業部', '東京');
INSERT INTO department (dept_id, dept_name, location) VALUES (20, '開発部', '大阪');
INSERT INTO department (dept_id, dept_name, location) VALUES (30, '総務部', '東京');
INSERT INTO department (dept_id, dept_name, location) VALUES (40, '品質保証部', '名古屋');

INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (1, '山田 太郎', 'ヤマダ タロウ', 10, '2015-04-01', 420000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (2, '佐藤 花子', 'サトウ ハナコ', 20, '2016-04-01', 450000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (3, '鈴木 一郎', 'スズキ イチロウ', 20, '2018-10-01', 390000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (4, '高橋 美咲', 'タカハシ ミサキ', 30, '2019-04-01', 360000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (5, '田中 健', 'タナカ ケン', 10, '2020-07-01', 340000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (6, '伊藤 さくら', 'イトウ サクラ', 40, '2021-04-01', 330000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (7, '渡辺 翔太', 'ワタナベ ショウタ', 20, '2022-04-01', 310000);
INSERT INTO employee (emp_id, emp_name, kana_name, dept_id, hire_date, salary) VALUES (8, 'Emily Clark', NULL, 20, '2023-01-16', 400000);

INSERT INTO project (project_id, project_name, dept_id, leader_id, start_date, budget) VALUES (100, '新基幹システム構築', 20, 2, '2024-04-01', 50000000);
INSERT INTO project (project_id, project_name, dept_id, leader_id, start_date, budget) VALUES (101, '顧客管理の刷新', 10, 1, '2024-10-01', 12000000);
INSERT INTO project (project_id, project_name, dept_id, leader_id, start_date, budget) VALUES (102, '社内規程の電子化', 30, 4, '2025-01-06', 3000000);
INSERT INTO project (project_id, project_name, dept_id, leader_id, start_date, budget) VALUES (103, '品質指標ダッシュボード', 40, 6, '2025-06-02', 5000000);
