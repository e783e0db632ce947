-- Tables of a table specification: keys, NOT NULL, defaults, comments,
-- indexes, unique and check constraints, foreign keys both ways, a trigger,
-- a view, a materialized view, logical names that differ in case only, a
-- physical case twin whose foreign key the connection also lists for emp,
-- and a table without a logical name.
create table dept (
    dept_id integer primary key,
    dept_code char(4) not null,
    name varchar(40),
    constraint dept_code_uk unique (dept_code)
);
comment on table dept is '部署:部署';

create table "Emp" (
    id integer primary key,
    dept_id integer constraint emp_twin_dept_fk references dept (dept_id)
);

create table emp (
    emp_id integer not null,
    dept_id integer,
    name varchar(40) not null default 'nobody',
    salary numeric(10, 2) constraint emp_salary_ck check (salary >= 0),
    constraint emp_pk primary key (emp_id),
    constraint emp_dept_fk foreign key (dept_id) references dept (dept_id) on delete cascade
);
comment on table emp is 'O''Brien:従業員の台帳';
comment on column emp.name is '氏名';
create index emp_name_ix on emp (name);
create unique index emp_id_ux on emp (emp_id);

create table emp_hist (
    hist_id integer primary key,
    emp_id integer not null constraint emp_hist_emp_fk references emp (emp_id)
);
comment on table emp_hist is '社員履歴';

create function emp_touch() returns trigger language plpgsql as 'begin return new; end';
create trigger emp_touch_tr before insert or update of name, salary on emp for each row when (new.salary > 0)
    execute function emp_touch();

create view emp_view as select emp_id, name from emp;
comment on view emp_view is '社員ビュー';
create materialized view dept_count as select dept_id, count(*) as n from emp group by dept_id;

create table staff_a (id integer primary key);
comment on table staff_a is 'STAFF';
create table staff_b (id integer primary key);
comment on table staff_b is 'Staff';

create table plain (id integer);
